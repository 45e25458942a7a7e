// The signature of the update description, checked with the platform's
// cryptography (CNG): ECDSA P-256 over SHA-256 against a public key that the
// program carries as a resource. The channel is not trusted, the key is.
#pragma once

#include "update/SignatureRules.h"

#include <windows.h>

#include <string>

// The public key of `module`'s IDR_UPDATE_KEY resource (null: the running
// program); empty when it is missing or not a P-256 public key blob.
std::string LoadUpdateKey(HMODULE module = nullptr);

// True when `signature` (raw r||s, 64 bytes) is a valid ECDSA P-256
// signature of SHA-256(`data`) by `publicKey` (an ECC public key blob).
// Everything else, including a key that does not load, is false.
bool IsSignedBy(const std::string& publicKey, const std::string& data, const std::string& signature);
