#pragma once

#include <cstdint>

// Fixed-width integers in network byte order (most significant byte first). The caller provides
// the room; nothing is checked.
void MrSerializeInt8(int8_t value, uint8_t* dst);
void MrSerializeUint8(uint8_t value, uint8_t* dst);
void MrSerializeInt16(int16_t value, uint8_t* dst);
void MrSerializeUint16(uint16_t value, uint8_t* dst);
void MrSerializeInt32(int32_t value, uint8_t* dst);
void MrSerializeUint32(uint32_t value, uint8_t* dst);
void MrSerializeUint64(uint64_t value, uint8_t* dst);

int8_t MrDeserializeInt8(const uint8_t* src);
uint8_t MrDeserializeUint8(const uint8_t* src);
int16_t MrDeserializeInt16(const uint8_t* src);
uint16_t MrDeserializeUint16(const uint8_t* src);
int32_t MrDeserializeInt32(const uint8_t* src);
uint32_t MrDeserializeUint32(const uint8_t* src);
uint64_t MrDeserializeUint64(const uint8_t* src);
int64_t MrDeserializeInt64(const uint8_t* src);
