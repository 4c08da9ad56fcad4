#pragma once

// XmlPreferences: the settings that outlive a run, one XML element per key under a
// root, the value as its text and its type in the attribute "type":
//
//     <WorkingColorProfile type="int">2</WorkingColorProfile>
//     <DefaultFiltersVersion type="float">4.300000</DefaultFiltersVersion>
//     <StarredFilterList type="string array">
//       <Item>/home/me/Documents/org.tindralux.studio/Presets/Portrait/Soft.tlf</Item>
//     </StarredFilterList>
//
// Reading never fails: a missing key is added with the caller's default (and reaches
// the file with the next save); a key stored with another type gives the default and
// stays as it is until a setter replaces it. Numbers are written and read with a point
// whatever the locale. Every operation takes the store's one mutex, so the GUI thread
// and the render queue's worker may use it at the same time.
//
// A file that is there but could not be read is never written over: its settings are
// not lost because one run could not see them.

#include "utilities/growarray.h"
#include "utilities/growstring.h"
#include "utilities/xmlelement.h"

#include <mutex>

class XmlPreferences
{
public:
    XmlPreferences() = default; // empty, with no file
    // Reads the file at the path; a missing or unreadable file gives an empty store.
    explicit XmlPreferences(const GrowString& path);
    XmlPreferences(const XmlPreferences&) = delete;
    XmlPreferences& operator=(const XmlPreferences&) = delete;

    GrowString getString(const GrowString& key, const GrowString& defaultText);
    void setString(const GrowString& key, const GrowString& text, bool saveNow);
    // Ints and bools are read as the longest number at the start of the text ("12.9"
    // reads 12, "x" and "" read 0); a bool is any number but 0.
    int getInt(const GrowString& key, int defaultValue);
    void setInt(const GrowString& key, int value, bool saveNow);
    float getFloat(const GrowString& key, float defaultValue);
    void setFloat(const GrowString& key, float value);
    bool getBool(const GrowString& key, bool defaultValue);
    void setBool(const GrowString& key, bool value, bool saveNow);
    // The texts of the entry's "Item" children.
    GrowArray<GrowString> getStringArray(const GrowString& key, const GrowArray<GrowString>& defaults);
    void setStringArray(const GrowString& key, const GrowArray<GrowString>& texts);

    // Changes or adds the entry with that text and type name ("string", "int",
    // "float", "bool"); returns a copy of the entry as it now is.
    XmlElement setValue(const GrowString& key, const GrowString& text, const GrowString& type, bool saveNow);

    // Writes the whole store to its file, replacing it only once complete. False when
    // it could not be written, or when the store keeps a file it could not read.
    bool save();

private:
    XmlElement* entryFor(const GrowString& key, const GrowString& defaultText, const GrowString& type);
    XmlElement* setValueLocked(const GrowString& key, const GrowString& text, const GrowString& type);
    bool saveLocked();

    mutable std::mutex lock;
    GrowString filePath;
    XmlElement root;
    bool unreadableFile = false;
};

// The program's store: "TindraluxPrefs.xml" in the settings folder, read on first use
// and saved when the process ends normally; without a settings folder it keeps its
// settings in memory only. A program that never calls it never touches the file.
XmlPreferences& appPreferences();

// The preview video file in the settings folder.
GrowString previewVideoPath();

// The shown texts of the choices whose index a preference stores.
GrowArray<GrowString> previewVideoLengthChoices(); // "PreviewVideoLength"
GrowArray<GrowString> previewVideoSizeChoices();   // "PreviewVideoSize"
GrowArray<GrowString> workingColorSpaceChoices();  // "WorkingColorProfile"

// The colour-space id of a "WorkingColorProfile" choice: 2 to 5 give themselves,
// everything else (no colour management, the loaded media's profile) 0.
int workingColorSpaceId(int choice);
// The "WorkingColorProfile" choice of the program's store, 2 (the display) by default.
int workingColorProfileChoice();
