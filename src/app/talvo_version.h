// The constant part of the program's identity: names, version and web
// addresses.
#pragma once

// The version resource text.
inline constexpr const char* APP_VERSION = "4.0.282";

// Fills the identity with the program's name, internal name, version and
// web addresses (makes the identity when it does not exist yet).
void InitTalvoVersion();
