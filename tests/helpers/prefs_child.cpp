// Uses the program's preferences store the way the application does, so that the
// tests can watch what reaches the file when a process ends normally:
//
//     prefs_child read   reads three keys
//     prefs_child next   stores the working colour choice plus one, without saving
//     prefs_child none   uses nothing of the store
//
// Like the application it first makes its application object under the user's locale.

#include "utilities/xmlpreferences.h"

#include <QCoreApplication>

#include <clocale>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "read") == 0) {
        appPreferences().getInt("WorkingColorProfile", 2);
        appPreferences().getFloat("DefaultFiltersVersion", 4.3f);
        appPreferences().getString("LastFont", "");
    } else if (std::strcmp(argv[1], "next") == 0) {
        appPreferences().setInt("WorkingColorProfile", workingColorProfileChoice() + 1, false);
    } else if (std::strcmp(argv[1], "none") != 0) {
        return 2;
    }
    return 0;
}
