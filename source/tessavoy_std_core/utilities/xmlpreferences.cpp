/*
 * Keeps settings as typed entries in one XML tree: an entry's tag is its key, its text is the
 * value and a "type" attribute names the kind. The constructor loads the tree, the getters and
 * setters work on it in memory, and saving writes it whole. A getter that misses its key inserts
 * the default, so reads change the tree too and take the same mutex as writes. Public methods take
 * that mutex, while setValueLocked, entryFor and saveLocked expect it held. The functions at the
 * end share one store for the whole process and supply fixed choice lists.
 */
#include "utilities/xmlpreferences.h"

#include "platform/numbertext.h"
#include "utilities/files.h"

#include <limits>
#include <string>

namespace {

// These words are stored in the file. Changing one makes entries already saved fail hasType, and
// their getters then return defaults.
constexpr const char* kTypeAttribute = "type";
constexpr const char* kStringType = "string";
constexpr const char* kIntType = "int";
constexpr const char* kFloatType = "float";
constexpr const char* kBoolType = "bool";
constexpr const char* kStringArrayType = "string array";
constexpr const char* kItemTag = "Item";

// With "%f" six decimals are kept, so 0.1234567 is stored as "0.123457".
GrowString numberText(const char* format, double value)
{
    return GrowString(formatC(format, value).c_str());
}

GrowString intText(int value)
{
    return GrowString(formatC("%i", value).c_str());
}

// Truncated toward zero and saturated, NaN giving 0.
int truncateToInt(double value)
{
    // NaN must be caught first: both range checks are false for it, and casting it to int is
    // undefined.
    if (!(value == value))
        return 0;
    // Both int limits are exact as doubles. 3e9 stops here as 2147483647, while -2.9 reaches the
    // cast and gives -2.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// A finite double beyond the float range has no defined conversion, so 1e39 becomes infinity
// explicitly. NaN passes both checks and stays NaN.
float toFloat(double value)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest)
        return std::numeric_limits<float>::infinity();
    if (value < -kLargest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

double parsedText(const XmlElement& entry)
{
    return parseDoubleC(entry.text.c_str());
}

// An entry without the attribute yields an empty text, which matches none of the type names.
bool hasType(const XmlElement& entry, const char* type)
{
    return entry.attribute(kTypeAttribute) == GrowString(type);
}

void setItems(XmlElement& entry, const GrowArray<GrowString>& texts)
{
    entry.setAttribute(kTypeAttribute, kStringArrayType);
    entry.setText(GrowString()); // an array is its items alone
    entry.children.clear();
    for (const GrowString& text : texts)
        entry.addChild(kItemTag, text);
}

// Without a settings folder (no home) the store lives in memory only: a bare file name
// would land in whatever folder the program was started from.
GrowString appPreferencesPath()
{
    const GrowString folder = settingsFolderPath();
    // The name is appended directly, so the folder text has to end with its separator.
    return folder.length() == 0 ? GrowString() : folder + "TindraluxPrefs.xml";
}

} // namespace

XmlPreferences::XmlPreferences(const GrowString& path) : filePath(path)
{
    // A missing file just starts an empty store. Only an unreadable one blocks saving, so that
    // defaults never replace contents that could not be loaded.
    unreadableFile = root.loadChildren(path) == kXmlUnreadable;
}

// The returned pointer lies in root's children block and is good only until another key is added,
// so use it before releasing the lock.
XmlElement* XmlPreferences::setValueLocked(const GrowString& key, const GrowString& text, const GrowString& type)
{
    XmlElement* entry = root.findChild(key);
    if (entry)
        entry->setText(text);
    else
        entry = root.addChild(key, text);
    entry->setAttribute(kTypeAttribute, type);
    return entry;
}

// An existing entry comes back whatever its type, which is why the getters check hasType
// afterwards.
XmlElement* XmlPreferences::entryFor(const GrowString& key, const GrowString& defaultText, const GrowString& type)
{
    XmlElement* entry = root.findChild(key);
    return entry ? entry : setValueLocked(key, defaultText, type);
}

bool XmlPreferences::saveLocked()
{
    if (unreadableFile || filePath.length() == 0)
        return false;
    return root.saveChildren(filePath);
}

GrowString XmlPreferences::getString(const GrowString& key, const GrowString& defaultText)
{
    const std::lock_guard<std::mutex> hold(lock);
    const XmlElement* entry = entryFor(key, defaultText, kStringType);
    // On a type mismatch the entry stays untouched. The text is copied out while the lock is still
    // held.
    return hasType(*entry, kStringType) ? entry->text : defaultText;
}

void XmlPreferences::setString(const GrowString& key, const GrowString& text, bool saveNow)
{
    // No lock is taken here: setValue takes it, and std::mutex cannot be locked twice by one
    // thread.
    setValue(key, text, kStringType, saveNow);
}

int XmlPreferences::getInt(const GrowString& key, int defaultValue)
{
    const std::lock_guard<std::mutex> hold(lock);
    const XmlElement* entry = entryFor(key, intText(defaultValue), kIntType);
    return hasType(*entry, kIntType) ? truncateToInt(parsedText(*entry)) : defaultValue;
}

void XmlPreferences::setInt(const GrowString& key, int value, bool saveNow)
{
    setValue(key, intText(value), kIntType, saveNow);
}

float XmlPreferences::getFloat(const GrowString& key, float defaultValue)
{
    const std::lock_guard<std::mutex> hold(lock);
    const XmlElement* entry = entryFor(key, numberText("%f", defaultValue), kFloatType);
    // A default just inserted is also read back from its text, so it returns rounded to six
    // decimals.
    return hasType(*entry, kFloatType) ? toFloat(parsedText(*entry)) : defaultValue;
}

void XmlPreferences::setFloat(const GrowString& key, float value)
{
    // The value stays in memory until a later save.
    setValue(key, numberText("%f", value), kFloatType, false);
}

bool XmlPreferences::getBool(const GrowString& key, bool defaultValue)
{
    const std::lock_guard<std::mutex> hold(lock);
    const XmlElement* entry = entryFor(key, GrowString(defaultValue ? "1" : "0"), kBoolType);
    // Any nonzero number counts as true, so "2" does as well as "1".
    return hasType(*entry, kBoolType) ? parsedText(*entry) != 0.0 : defaultValue;
}

void XmlPreferences::setBool(const GrowString& key, bool value, bool saveNow)
{
    setValue(key, GrowString(value ? "1" : "0"), kBoolType, saveNow);
}

GrowArray<GrowString> XmlPreferences::getStringArray(const GrowString& key, const GrowArray<GrowString>& defaults)
{
    const std::lock_guard<std::mutex> hold(lock);
    const XmlElement* entry = root.findChild(key);
    if (!entry) {
        setItems(*root.addChild(key, GrowString()), defaults);
        return defaults;
    }
    // An entry of the right type without items gives an empty array, not the defaults.
    if (!hasType(*entry, kStringArrayType))
        return defaults;
    GrowArray<GrowString> texts;
    for (const XmlElement& child : entry->children)
        if (child.tag == GrowString(kItemTag))
            texts.append(child.text);
    return texts;
}

void XmlPreferences::setStringArray(const GrowString& key, const GrowArray<GrowString>& texts)
{
    const std::lock_guard<std::mutex> hold(lock);
    XmlElement* entry = root.findChild(key);
    setItems(entry ? *entry : *root.addChild(key, GrowString()), texts);
}

XmlElement XmlPreferences::setValue(const GrowString& key, const GrowString& text, const GrowString& type, bool saveNow)
{
    const std::lock_guard<std::mutex> hold(lock);
    // The caller gets a deep copy, because a pointer could dangle once another thread adds a key.
    XmlElement entry = *setValueLocked(key, text, type);
    if (saveNow)
        saveLocked();
    return entry;
}

bool XmlPreferences::save()
{
    const std::lock_guard<std::mutex> hold(lock);
    return saveLocked();
}

XmlPreferences& appPreferences()
{
    // The holder's destructor runs when the process ends normally.
    static struct Holder
    {
        XmlPreferences store{appPreferencesPath()};
        // The body runs before the store member is destroyed, so the tree is still whole when
        // saved.
        ~Holder() { store.save(); }
    } holder;
    return holder.store;
}

GrowString previewVideoPath()
{
    return settingsFolderPath() + "Preview.wmv";
}

GrowArray<GrowString> previewVideoLengthChoices()
{
    return {"1 second", "3 seconds", "5 seconds", "10 seconds", "Full"};
}

GrowArray<GrowString> previewVideoSizeChoices()
{
    return {"Display Resolution", "Quarter Resolution", "Half Resolution", "Full Resolution"};
}

GrowArray<GrowString> workingColorSpaceChoices()
{
    return {"No Color Management", "Loaded Media Profile", "Display", "sRGB", "Adobe RGB", "Rec. 709"};
}

int workingColorSpaceId(int choice)
{
    // Counting the list above from 0, Display to Rec. 709 (2 to 5) keep their number; 0, 1 and
    // values outside the list, such as 6, give 0.
    return choice >= 2 && choice <= 5 ? choice : 0;
}

int workingColorProfileChoice()
{
    // The first call stores 2 when the key is missing. The number is returned unchecked, so an
    // edited file can yield one outside the list.
    return appPreferences().getInt("WorkingColorProfile", 2);
}
