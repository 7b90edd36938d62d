/*
 * Implements the 32-round GOST 28147-89 block transforms and a 16-round step that derives the next
 * PRNG mask block, all built on the masked round from the internal header. Encryption runs key
 * words 0..7 three times and then 7..0 once. Decryption runs 0..7 once and then 7..0 three times.
 * Both write n2 to block[0] and the last round's result, n1, to block[1].
 */
#include "mr_gost89_internal.h"

namespace {

// Rounds with key words from `first` stepping by `step` (+1 or -1), eight at a time.
void EightRounds(uint32_t& n1, uint32_t& n2, const MrKeySymmetric& key, const uint32_t* sbox, int first,
                 int step) {
    // Each step of r covers two rounds, so four steps make eight. With first 7 and step -1 the
    // pairs are (7,6), (5,4), (3,2) and (1,0).
    for (int r = 0, i = first; r < 8; r += 2, i += 2 * step) {
        n2 = MrInternalBasicCycle(n1, n2, key.key[i], key.mask[i], sbox);
        n1 = MrInternalBasicCycle(n2, n1, key.key[i + step], key.mask[i + step], sbox);
    }
}

}  // namespace

void MrInternalBasicEncrypt(uint32_t* block, const MrKeySymmetric& key, const uint32_t* expandedSbox) {
    uint32_t n1 = block[0], n2 = block[1];
    for (int pass = 0; pass < 3; ++pass) EightRounds(n1, n2, key, expandedSbox, 0, 1);
    EightRounds(n1, n2, key, expandedSbox, 7, -1);
    block[0] = n2;
    block[1] = n1;
}

void MrInternalBasicDecrypt(uint32_t* block, const MrKeySymmetric& key, const uint32_t* expandedSbox) {
    uint32_t n1 = block[0], n2 = block[1];
    EightRounds(n1, n2, key, expandedSbox, 0, 1);
    for (int pass = 0; pass < 3; ++pass) EightRounds(n1, n2, key, expandedSbox, 7, -1);
    block[0] = n2;
    block[1] = n1;
}

MrStatus MrCipherGost89PrngMaskBlockProduce(const uint32_t* prev, const uint32_t* key, const uint32_t* mask,
                                            const uint32_t* expandedSbox, uint32_t* next) {
    if (!prev || !key || !mask || !expandedSbox || !next) return kMrStatusNullPtrError;
    uint32_t n1 = prev[0], n2 = prev[1];
    MrInternalSixteenRounds(n1, n2, key, mask, expandedSbox);
    // Unlike the block transforms, the halves are not swapped here: next[0] gets the last round's
    // result.
    next[0] = n1;
    next[1] = n2;
    return kMrStatusOk;
}
