// The help file's container: writing the internal files with their directory, and finding them again.
#include "tools/helpc/HelpFileSystem.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

#include "tools/helpc/HelpBTree.h"

#include <vector>

namespace
{
// Joins named internal files into one container and finds them again by name. Writing puts a
// 16-byte file header first, then the internal files one after another, and last the directory, a
// B+ tree from names to offsets; the header fields that depend on sizes are patched in at the end.
// Reading goes the other way, from header to directory to the files it names. Every internal file,
// the directory included, has the same small header with its reserved and used sizes.
void PutInternalFile(CByteWriter& writer, const ByteVector& bytes)
{
    writer.PutInt32(static_cast<int32_t>(bytes.size() + kInternalFileHeaderSize));
    writer.PutInt32(static_cast<int32_t>(bytes.size()));
    writer.PutByte(kInternalFileFlags);
    writer.PutBytes(bytes);
}

// The bytes of the internal file whose header is at nAt, or false.
bool InternalFileAt(ByteSpan file, int64_t nAt, ByteSpan& spanOut)
{
    // Negative offsets are turned away before the cast to unsigned. The subtraction needs a file
    // at least as long as an internal file header, which holds because ReadHelpFileSystem has
    // already read the longer file header.
    if (nAt < static_cast<int64_t>(kHelpHeaderSize) ||
        static_cast<uint64_t>(nAt) > file.m_nSize - kInternalFileHeaderSize)
    {
        return false;
    }
    CByteReader reader(file);
    reader.Seek(static_cast<std::size_t>(nAt));
    const int32_t nReserved = reader.GetInt32();
    const int32_t nUsed = reader.GetInt32();
    reader.GetByte();
    // The reserved size includes the 9 header bytes, so 100 bytes of content need at least 109.
    // The sum is made in 64 bits because a used size near the int32 limit would overflow.
    if (!reader.Ok() || nUsed < 0 || static_cast<int64_t>(nReserved) < static_cast<int64_t>(nUsed) + 9 ||
        static_cast<std::size_t>(nUsed) > reader.Remaining())
    {
        return false;
    }
    // Points into the caller's file, which has to stay in place as long as the spans are used.
    spanOut = ByteSpan{reader.Here(), static_cast<std::size_t>(nUsed)};
    return true;
}
}  // namespace

bool WriteHelpFileSystem(const HelpFiles& files, ByteVector& fileOut, std::string& strError)
{
    CByteWriter writer;
    writer.PutUInt32(kHelpFileMagic);
    writer.PutInt32(0);  // directory offset, patched below
    writer.PutInt32(-1);
    writer.PutInt32(0);  // file size, patched below

    std::vector<BTreeEntry> vecEntries;
    // EncodeBTree expects its entries in key order and nothing sorts them here, so the names have
    // to come out of the collection in ascending order.
    for (const auto& [strName, bytes] : files)
    {
        BTreeEntry entry;
        entry.m_key.assign(strName.begin(), strName.end());
        entry.m_key.push_back(0);
        CByteWriter value;
        // Taken before the file is appended, so the offset is that of its internal header; the
        // first file is at 16.
        value.PutInt32(static_cast<int32_t>(writer.Size()));
        entry.m_value = value.Take();
        vecEntries.push_back(std::move(entry));
        PutInternalFile(writer, bytes);
    }
    ByteVector directory;
    if (!EncodeBTree(vecEntries, kDirectoryPageSize, kBTreeFlagDirectory, "z4", directory, strError))
    {
        return false;
    }
    // The size before the directory is appended is the directory's offset, and the size after it
    // is that of the whole file, so the two patches have to stay on either side of
    // PutInternalFile.
    writer.PatchInt32(4, static_cast<int32_t>(writer.Size()));
    PutInternalFile(writer, directory);
    writer.PatchInt32(12, static_cast<int32_t>(writer.Size()));
    fileOut = writer.Take();
    return true;
}

bool ReadHelpFileSystem(ByteSpan file, std::map<std::string, ByteSpan>& filesOut, std::string& strError)
{
    filesOut.clear();
    CByteReader header(file);
    const uint32_t nMagic = header.GetUInt32();
    const int32_t nDirectoryAt = header.GetInt32();
    header.GetInt32();
    const int32_t nFileSize = header.GetInt32();
    if (!header.Ok() || nMagic != kHelpFileMagic)
    {
        strError = "not a help file (no help file header)";
        return false;
    }
    // Bytes beyond the size given in the header are accepted; a file shorter than that is not.
    if (nFileSize < 0 || static_cast<std::size_t>(nFileSize) > file.m_nSize)
    {
        strError = "the help file is shorter than its header says";
        return false;
    }
    ByteSpan directory;
    if (!InternalFileAt(file, nDirectoryAt, directory))
    {
        strError = "the help file's directory is damaged";
        return false;
    }
    BTreeContents tree;
    if (!DecodeBTree(directory, tree, strError))
    {
        strError = "the help file's directory: " + strError;
        return false;
    }
    std::string strPrevious;
    for (const BTreeLeaf& leaf : tree.m_vecLeaves)
    {
        CByteReader entries(leaf.m_entries);
        for (int i = 0; i < leaf.m_nEntries; ++i)
        {
            // Name with its NUL, then an int32 offset: the "z4" layout that WriteHelpFileSystem
            // gives its entries.
            const std::string strName = entries.GetStringZ();
            const int32_t nAt = entries.GetInt32();
            ByteSpan span;
            if (!entries.Ok() || !InternalFileAt(file, nAt, span))
            {
                strError = "the help file's directory names a damaged internal file";
                return false;
            }
            // Names must rise strictly, across leaf borders too, so a duplicate is refused instead
            // of replacing the earlier span. The first name has nothing to be compared with.
            if (!filesOut.empty() && !(strPrevious < strName))
            {
                strError = "the help file's directory is out of order";
                return false;
            }
            strPrevious = strName;
            filesOut[strName] = span;
        }
    }
    return true;
}
