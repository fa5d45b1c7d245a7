/*
 * Loads and indexes a "DMF " archive. Open or OpenFile reads the directory through ReadDirectory,
 * which makes one view per member and passes it to AddEntry. AddEntry lower-cases the name with
 * MakeKey and links the entry into entries_ and into the bucket for its byte-sum hash. Find walks
 * that bucket, and OpenEntry and OpenData give a caller its own view of a member. Close resets
 * open_, the entries, the buckets and the archive's view.
 */
#include "foundation/pack/DMFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/DExceptFile.h"
#include "foundation/DSjisText.h"
#include "foundation/DStr.h"
#include "render3d/diagnostics/diagnostics.h"

namespace mirel {
namespace {

// Reads exactly n bytes or throws.
void ReadExactly(DFile& file, void* buffer, uint32_t n) {
    if (n == 0) return;  // an empty name needs no read (one at a view's end would fail)
    if (file.Read(buffer, n) != static_cast<int32_t>(n)) throw DExceptFile();
}

int32_t ReadI32(DFile& file) {
    uint8_t bytes[4];
    ReadExactly(file, bytes, 4);
    // The top byte is widened to unsigned before the shift, so bit 31 is set without shifting into
    // an int's sign bit; bytes 01 00 00 80 give INT32_MIN + 1.
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

DMFile::~DMFile() { Close(); }

void DMFile::LowerName(const char* source, char* target) {
    size_t i = 0;
    while (source[i] != '\0') {
        // A double-byte character is copied whole, so its trail byte is never taken for an ASCII
        // capital. Each byte is written at the index it was read from, which lets target be
        // source.
        if (DIsDoubleByte(source + i)) {
            target[i] = source[i];
            target[i + 1] = source[i + 1];
            i += 2;
        } else {
            const char c = source[i];
            target[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            ++i;
        }
    }
    target[i] = '\0';
}

DMFile::Key DMFile::MakeKey(const char* name) {
    Key key;
    DStrCopyN(key.name, name, NameCapacity);
    LowerName(key.name, key.name);
    key.length = static_cast<int32_t>(std::strlen(key.name));
    uint8_t sum = 0;
    // The byte sum modulo 256 picks one of the 256 buckets: "ab" sums 97 + 98 = 195, and so does
    // "ba". Find tells such names apart by length and bytes.
    for (int32_t i = 0; i < key.length; ++i) sum = static_cast<uint8_t>(sum + key.name[i]);
    key.hash = sum;
    return key;
}

void DMFile::Close() {
    open_ = false;
    entries_._EraseAllNodes();
    std::fill(std::begin(buckets_), std::end(buckets_), nullptr);
    file_.Close();
}

bool DMFile::Open(DFile& file) {
    const bool throwFlag = file.GetThrow();
    if (open_) {
        Close();
        return false;
    }
    open_ = true;
    std::fill(std::begin(buckets_), std::end(buckets_), nullptr);
    // Every read error becomes a DExceptFile for the one catch below; both exits restore the
    // caller's flag.
    file.SetThrow(true);
    DStrCopyN(name_, file.GetPath(), NameCapacity);
    try {
        ReadDirectory(file, throwFlag);
    } catch (const DExceptFile&) {
        // The archive is never left half open, whether the error goes on to the caller or not.
        Close();
        file.SetThrow(throwFlag);
        if (throwFlag) throw;
        return false;
    }
    file.SetThrow(throwFlag);
    // ReadDirectory may close the archive without throwing, so the result is open_, not true.
    return open_;
}

// Reads the directory; a directory that is not an archive, or has duplicate names, closes the
// archive; errors in reading it throw DExceptFile. The member views get the caller's throw flag.
void DMFile::ReadDirectory(DFile& file, bool throwFlag) {
    file.Seek(0, DDataOverride::SeekBegin);
    char magic[4];
    ReadExactly(file, magic, 4);
    const int32_t count = ReadI32(file);
    // The count is read before the magic is checked, so a file shorter than 8 bytes throws instead
    // of giving false.
    if (std::memcmp(magic, "DMF ", 4) != 0 || !file_.OpenView(0, -1, file)) {
        Close();
        return;
    }
    if (count < 0) throw DExceptFile();
    const int64_t archiveBytes = file.Size();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t length = static_cast<uint32_t>(ReadI32(file));
        // At most 263 bytes, so the NUL written after the name still fits in NameCapacity.
        if (length > NameCapacity - 1) throw DExceptFile();
        char name[NameCapacity];
        ReadExactly(file, name, length);
        name[length] = '\0';
        LowerName(name, name);
        const int32_t offset = ReadI32(file);
        const int32_t size = ReadI32(file);
        if (offset < 0 || size < 0) throw DExceptFile();

        DFile member;
        if (!member.OpenView(offset, size, file)) {
            Close();
            return;
        }
        // SetPath keeps the first 263 bytes of "<archive> | <member>".
        member.SetPath((std::string(name_) + " | " + name).c_str());
        member.SetThrow(throwFlag);
        if (!AddEntry(name, member)) {
            Close();
            return;
        }
        // The sum is taken in 64 bits, so offset + size cannot overflow. The entry is only marked
        // here; OpenEntry reports it.
        Find(name)->pastEnd = int64_t{offset} + size > archiveBytes;
    }
}

bool DMFile::OpenFile(const char* path) {
    DFile file;
    if (!file.Open(path, DFile::OpenRead)) return false;
    return Open(file);
}

DMFile::DMFileINFO* DMFile::Find(const char* name) {
    if (!open_ || name == nullptr) return nullptr;
    const Key key = MakeKey(name);
    std::lock_guard lock(lock_);
    for (DMFileINFO* entry = buckets_[key.hash]; entry; entry = entry->nextInBucket) {
        if (entry->nameLength == key.length && std::memcmp(entry->name, key.name, key.length) == 0)
            return entry;
    }
    return nullptr;
}

bool DMFile::OpenEntry(DFile& target, DMFileINFO* entry) {
    if (!open_ || entry == nullptr) return false;
    if (entry->pastEnd)
        l3dError(DSjis<"ファイル \"%s\" を読み込めませんでした。">(), entry->view.GetPath());
    std::lock_guard lock(lock_);
    return target.OpenView(0, -1, entry->view);
}

bool DMFile::OpenData(DFile& target, const char* name) {
    std::lock_guard lock(lock_);
    DMFileINFO* entry = Find(name);
    return entry != nullptr && OpenEntry(target, entry);
}

bool DMFile::AddEntry(const char* name, DFile& memberView) {
    std::lock_guard lock(lock_);
    if (!open_ || name == nullptr || Find(name) != nullptr) return false;
    const Key key = MakeKey(name);
    rcptr<DMFileINFO> entry;
    entry.Create();
    std::memcpy(entry->name, key.name, key.length + 1);
    entry->nameLength = key.length;
    entry->hash = key.hash;
    // A failed view returns before the entry is linked, so neither entries_ nor a bucket sees it.
    if (!entry->view.OpenView(0, -1, memberView)) return false;

    entries_.AddTail(entry);
    // Walking to the bucket's end keeps each chain in directory order. entries_ holds the entry,
    // and the bucket only points at it.
    DMFileINFO** link = &buckets_[key.hash];
    while (*link) link = &(*link)->nextInBucket;
    *link = entry.Get();
    return true;
}

}  // namespace mirel
