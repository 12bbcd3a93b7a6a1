#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <minizip/zip.h>
#include <optional>
#include <string>
#include <vector>

class IMessageSink;
class TiXmlDocument;

// What to pack, owned by the caller: one path per item, in the order added, with
// the device folder and version its manifest record carries (none for the bundle's
// items and for the manifest itself).
struct ZipFileList {
    std::vector<std::string> ppszPath;
    std::vector<std::optional<std::string>> ppszDest;
    std::vector<std::optional<std::string>> ppszVer;

    void Add(std::string path, std::optional<std::string> dest = {},
             std::optional<std::string> ver = {});
    int nCount() const { return static_cast<int>(ppszPath.size()); }
};

// One item as AddPath receives it.
struct ZipItem {
    std::string szPath, szDest, szVer;
};

// Writes one zip archive from a file list: each file becomes one deflated entry,
// encrypted when a password is given; PackWithManifest adds "Package.xml" with a
// record (digest, destination, version, date, size) of every other file.
// Construct, call one pack operation, destroy.
class CZipWriter {
public:
    // Longest texts accepted; longer ones are refused, never cut.
    static constexpr std::size_t kMaxZipName = 255;   // with ".zip" appended
    static constexpr std::size_t kMaxItemText = 511;  // path, destination, version
    static constexpr std::size_t kMaxWalkPath = 259;  // folder path + "/" + name, or + "/*.*"
    static constexpr std::size_t kCopyBufferSize = 256 * 1024;

    // nOpenMode: 1 (or 0) creates or replaces the archive; 2 adds to an existing one.
    // nLevel: zlib level, -1 = default (6), 0 = stored. nReserved is unused.
    // pszZipName and pszPassword (null: no encryption) must outlive the writer.
    CZipWriter(int nOpenMode, int nLevel, int nReserved, const char* pszZipName,
               const char* pszPassword, IMessageSink& sink);
    virtual ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // The file's last-write time as a DOS date and time (local time) in *pDosDate;
    // 0 (and *pDosDate unchanged) when it cannot be found. pTmz is not written.
    virtual int GetFileDosTime(const char* pszPath, tm_zip* pTmz, uLong* pDosDate);
    // 1 when the file opens for reading.
    virtual int FileExists(const char* pszPath);
    // CRC-32 of the whole file through buffer; 0, or -1 when it cannot be opened or
    // read (*pCrc then holds the CRC of what was read).
    virtual int GetFileCrc(const char* pszPath, unsigned char* pBuffer, std::size_t nSize,
                           uLong* pCrc);
    // 1 when the file holds 2 GiB or more (its entry then gets 64-bit size fields).
    virtual int IsLargeFile(const char* pszPath);
    // Packs items 0..n-2, saves the manifest to the last item's path and packs it
    // last. 1 when every item went in and the archive closed, else 0.
    virtual int PackWithManifest(const ZipFileList* pList);
    // Packs every item, no manifest. 1 when every item went in and the archive closed.
    virtual int PackFiles(const ZipFileList* pList);
    // Adds one file, or a folder with everything below it (sorted by name).
    // 1 when every file went in, 0 when something failed, -104 without buffers.
    virtual int AddPath(ZipItem item, zipFile zf);

    // The clock for the manifest's Date (tests fix it).
    void SetClock(std::function<std::time_t()> clock);

protected:
    int m_nOpenMode;
    int m_nLevel;
    int m_nReserved;
    const char* m_pszPassword;
    const char* m_pszZipName;
    std::unique_ptr<TiXmlDocument> m_pManifest;

private:
    zipFile OpenArchive(std::string& zipName);
    int CloseArchive(zipFile zf, const std::string& zipName);
    ZipItem MakeItem(const ZipFileList& list, int index, bool& fits);
    int AddFile(const std::string& path, const ZipItem& item, zipFile zf);
    int AddFolder(const ZipItem& item, zipFile zf);
    bool AllocateBuffers();
    // Largest entry data a file of this size can give (compressed, encrypted).
    std::uint64_t MaxStoredSize(std::uint64_t size) const;
    void Show(const std::string& text);

    IMessageSink& m_sink;
    std::function<std::time_t()> m_clock;
    std::unique_ptr<unsigned char[]> m_inBuffer;
    std::unique_ptr<unsigned char[]> m_outBuffer;
    // Folders on the current walk (device, inode): a link back up is not followed.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_walkStack;
};
