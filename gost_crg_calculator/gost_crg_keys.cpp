/*
 * Holds the two built-in GOST keys as pairs of shares. For each pair, key word i is the 32-bit sum
 * of the UnderMask word and the Mask word. The first pair serves GOSTv2 and the second serves
 * GOSTv1.
 */
#include "gost_crg_keys.h"

// GOSTv2
const uint32_t kFixedKeyUnderMask[kMrKeySymmetricSize] = {0x18E99868u, 0xFA4E8207u, 0x76B120B2u, 0x5D39A161u,
                                                          0xFE89CE0Cu, 0x0B85CF4Fu, 0x5DF17910u, 0x34D05AE9u};
const uint32_t kFixedKeyMask[kMrKeySymmetricSize] = {0xF9897E64u, 0x80D3187Bu, 0xF75C22A7u, 0x8520D6DFu,
                                                     0xD4119A96u, 0x37979D86u, 0x841107E9u, 0xECB3C7A9u};
// GOSTv1
const uint32_t kOldFixedKeyUnderMask[kMrKeySymmetricSize] = {
    0xE9D79902u, 0x9DABE7F2u, 0xECA4C89Au, 0xAF1AB195u, 0x554FDA27u, 0x1F47E75Cu, 0x6FD71A3Au, 0xAFD94E96u};
const uint32_t kOldFixedKeyMask[kMrKeySymmetricSize] = {0x01E445ACu, 0xB01D6961u, 0x54C6EDCDu, 0x4002193Cu,
                                                        0xF234C553u, 0xEF88C70Eu, 0x0CC23579u, 0x2AF625D6u};
