#pragma once
// Password hashing (Argon2id), random tokens and token digests.
#include <string>

namespace tv::auth {

std::string hashPassword(const std::string& password);
// Constant-time check; a missing hash still costs one verification so timing
// does not reveal whether an account exists.
bool verifyPassword(const std::string& password, const std::string* storedHash);

std::string randomToken(); // 32 random bytes, base64url
std::string sha256Hex(const std::string& text);
std::string randomUuid(); // version 4

} // namespace tv::auth
