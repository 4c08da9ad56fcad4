// The XML reader takes filter documents and preferences files from anywhere; whatever
// the bytes, it must neither crash nor hang, and a tree it read must write out and read
// back the same (texts and values included) as long as its names are plain names.

#include "utilities/xmlelement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool isPlainName(const GrowString& name)
{
    const char* p = name.c_str();
    if (!*p || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))
        return false;
    for (; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

bool hasPlainNames(const XmlElement& e)
{
    if (!isPlainName(e.tag))
        return false;
    for (const GrowString& name : e.attributeNames)
        if (!isPlainName(name))
            return false;
    for (const XmlElement& child : e.children)
        if (!hasPlainNames(child))
            return false;
    return true;
}

// A parent's text comes back with the line break and indentation of its closing tag,
// so only the texts of leaves are compared.
bool sameTree(const XmlElement& a, const XmlElement& b)
{
    if (!(a.tag == b.tag) || a.attributeNames.count != b.attributeNames.count || a.children.count != b.children.count)
        return false;
    for (int i = 0; i < a.attributeNames.count; ++i)
        if (!(a.attributeNames[i] == b.attributeNames[i]) || !(a.attributeValues[i] == b.attributeValues[i]))
            return false;
    if (a.children.count == 0 && !(a.text == b.text))
        return false;
    for (int i = 0; i < a.children.count; ++i)
        if (!sameTree(a.children[i], b.children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XmlElement holder;
    holder.parseChildren(reinterpret_cast<const char*>(data), size);
    for (const XmlElement& child : holder.children)
        if (!hasPlainNames(child))
            return 0;

    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (!out)
        return 0;
    for (const XmlElement& child : holder.children)
        child.write(out, 0);
    std::fclose(out);
    XmlElement again;
    again.parseChildren(text, length);
    std::free(text);

    if (again.children.count != holder.children.count)
        __builtin_trap();
    for (int i = 0; i < holder.children.count; ++i)
        if (!sameTree(holder.children[i], again.children[i]))
            __builtin_trap();
    return 0;
}
