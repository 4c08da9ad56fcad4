#pragma once

// The maker's web pages that the program points its users to. Placeholders until the
// product has a site of its own: the reserved ".example" domain never resolves to anyone.

constexpr const char* kSupportWebAddress = "https://www.tindralux.example/support";

// The Help menu's pages, by the entry's text.
struct HelpPage
{
    const char* text;
    const char* address;
};

constexpr HelpPage kHelpPages[] = {
    {"Help Website", "https://www.tindralux.example/help"},
    {"Send Feedback", "https://www.tindralux.example/feedback"},
    {"Sign Up For The Newsletter", "https://www.tindralux.example/newsletter"},
    {"Tessavoy Blog", "https://www.tindralux.example/blog"},
    {"Follow Us On Social Media", "https://www.tindralux.example/social"},
};

// The web map search that "Show Location" opens; the location follows it.
constexpr const char* kMapSearchWebAddress = "https://maps.tindralux.example/maps/search/";
