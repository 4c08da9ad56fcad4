// Packs a folder into a filter archive (.tsb), as the build does for the default
// presets compiled into the program:
//
//     pack_archive <folder> <archive.tsb>
//
// Each file becomes a "FILE" record named after it; each sub-folder a "FILE" record
// named "<sub-folder>.tsb" whose content is the sub-folder packed the same way; an empty
// folder packs as one "EMTY" record. Records follow the byte order of their names, so
// the same tree always gives the same archive. Anything else (links, devices) is an
// error, as are names the extractor would refuse or unpack elsewhere.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxName = 4096;

void appendNumber(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool appendRecord(std::string& out, const std::string& name, const std::string& content)
{
    if (name.size() > kMaxName || content.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "pack_archive: %s is too long to pack\n", name.c_str());
        return false;
    }
    out += "FILE";
    appendNumber(out, name.size());
    out += name;
    appendNumber(out, content.size());
    out += content;
    return true;
}

bool pack(const fs::path& folder, std::string& out)
{
    struct Entry
    {
        std::string name; // as recorded
        fs::path path;
        bool isFolder;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        const std::string name = it->path().filename().string();
        if (name.find('\\') != std::string::npos) {
            std::fprintf(stderr, "pack_archive: %s: a backslash cannot stand in a name\n", it->path().c_str());
            return false;
        }
        if (fs::is_directory(status)) {
            // The extractor takes a name whose last part holds a dot for a file path.
            if (name.find('.') != std::string::npos) {
                std::fprintf(stderr, "pack_archive: %s: a folder name with a dot would unpack into its parent\n",
                    it->path().c_str());
                return false;
            }
            entries.push_back({name + ".tsb", it->path(), true});
        } else if (fs::is_regular_file(status)) {
            entries.push_back({name, it->path(), false});
        } else {
            std::fprintf(stderr, "pack_archive: %s is neither a file nor a folder\n", it->path().c_str());
            return false;
        }
    }
    if (ec) {
        std::fprintf(stderr, "pack_archive: cannot list %s\n", folder.c_str());
        return false;
    }
    if (entries.empty()) {
        out += "EMTY";
        return true;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : entries) {
        std::string content;
        if (entry.isFolder) {
            if (!pack(entry.path, content))
                return false;
        } else {
            std::ifstream in(entry.path, std::ios::binary);
            char block[65536];
            while (in.read(block, sizeof block) || in.gcount() > 0)
                content.append(block, static_cast<std::size_t>(in.gcount()));
            if (in.bad() || !in.eof()) {
                std::fprintf(stderr, "pack_archive: cannot read %s\n", entry.path.c_str());
                return false;
            }
        }
        if (!appendRecord(out, entry.name, content))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_archive <folder> <archive.tsb>\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    if (!fs::is_directory(folder)) {
        std::fprintf(stderr, "pack_archive: %s is not a folder\n", argv[1]);
        return 1;
    }
    std::string archive;
    if (!pack(folder, archive))
        return 1;
    // Written beside the target and renamed, so a failed run leaves no half archive.
    const fs::path target(argv[2]);
    fs::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "pack_archive: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(partial, target, ec);
    if (ec) {
        std::fprintf(stderr, "pack_archive: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
