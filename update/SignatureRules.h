// The pure rules of the update description's signature, free of windows.h:
// what a ".sig" file from the server and the built-in public key must look
// like before the platform's cryptography sees them.
#pragma once

#include <cstddef>
#include <string>

// Appended to the description's URL (and file name) for its signature.
extern const char SignatureSuffix[];

// An ECDSA P-256 signature as the programs take it: r and s, 32 bytes each,
// big-endian, one after the other (not the DER form openssl writes).
constexpr size_t RawSignatureLength = 64;
// The public key as the programs hold it: the platform's ECC public key blob
// ("ECS1", 32 as the length of a coordinate, then X and Y).
constexpr size_t UpdateKeyLength = 72;

// Exactly 64 bytes whose r and s each lie between 1 and the group order
// minus 1: anything else cannot be a signature and is refused unread.
bool IsRawSignature(const std::string& bytes);

// A P-256 public key blob: 72 bytes, the magic "ECS1", the length 32.
bool IsUpdateKeyBlob(const std::string& bytes);
