#pragma once

// The maker's web pages that the program points its users to. Placeholders until the
// product has a site of its own: the reserved ".example" domain never resolves to anyone.

constexpr const char* kSupportWebAddress = "https://www.tindralux.example/support";
