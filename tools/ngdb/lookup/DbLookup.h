// Looking names up exactly as the viewer does: through CDbTable::Lookup, CResultList and its composition.
#pragma once

#include "engine/EngineContext.h"
#include "engine/LookupOutcome.h"
#include "engine/SwapGuard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDbTable;
class CResultList;
class CTreeIndex;
class CMappedFile;

// One record of a name's range, for --all.
struct LookupRecord
{
    int32_t m_nRecord;
    std::string m_strRecordText;           // code page 1252
    std::vector<std::string> m_vecFields;  // code page 1252, separators removed
};

// What one lookup gave: the viewer's answer, or why there is none.
struct LookupAnswer
{
    bool m_bFound;
    std::string m_strAnswer;                 // "The name, " + stored name + composed text, code page 1252
    std::vector<LookupRecord> m_vecRecords;  // every record of the range, with bAll
    std::string m_strMessage;                // on a miss: what the engine said ("Name not found.")
    // Why the engine read damage on the way (an index node, a record, a text offset),
    // in the order met, each once; empty for a sound table. A miss with reasons
    // means the table is damaged, not that the name is absent.
    std::vector<std::string> m_vecDamage;
};

// How a session reads the table's three files. As images: mapped into memory once
// (natively; read whole elsewhere), after which a lookup or a walk costs no system
// call; the choice for many lookups and for walks. Through streams: each lookup opens
// the files and reads the blocks it needs, as the viewer does; no mapping to set up
// and tear down, the cheaper choice for a process that looks one name up.
enum class SessionReads
{
    Images,
    Streams,
};

// A database folder opened for lookups with the viewer's own engine (CDbTable,
// CResultList), given a context of its own: the table's three files as read-only
// images (mapped into memory natively, only the pages a lookup touches are read;
// read whole elsewhere), or, where they cannot be had, the files themselves read
// through streams; no scratch file, no data-disc prompt, no process-wide
// registration; the lookup's outcome and damage reasons are collected for the answer.
class CLookupSession
{
public:
    CLookupSession();
    ~CLookupSession();

    CLookupSession(const CLookupSession&) = delete;
    CLookupSession& operator=(const CLookupSession&) = delete;

    // Checks that the folder holds a table the engine can open without creating or
    // ending anything: nmean.ext, nmean.cor and nmean.tre exist, the index ends in
    // its mark byte, and the marker file ngdb.id is there. Returns false with a
    // reason ("DIR/nmean.tre: no such file") otherwise. The files are mapped between
    // two readings of the folder's marker and swap journal (engine/SwapGuard.h) and
    // mapped again while a swap changes them; a swap that outlasts about 2.5
    // seconds of attempts gives false ("... is being replaced"); a swap cut short,
    // with no build holding the folder's lock, gives false at once, its reason
    // naming the repair (LiveFolder.h IsSwapCutShort). With
    // SessionReads::Streams (or where the images cannot be had) the engine opens the
    // files at each lookup, between readings of its own.
    bool Open(const std::string& strDirectory, std::string& strReason,
              SessionReads reads = SessionReads::Images);
    // How Open tries (kDefaultOpenRetry, no observer unless set), for tests that
    // stall an open or count its attempts.
    void SetOpenTries(const OpenTries& tries) { m_tries = tries; }
    // The folder's reading that named the build the last Open opened: a later
    // reading that is not the same build (IsSameBuild) means a new build lies there.
    const FolderReading& BuildReading() const { return m_reading; }

    // Looks a code page 1252 name up through CDbTable::Lookup. The name must be 1 to
    // 23 characters without NUL (the caller checks). With bAll, every record of the
    // range is read as well.
    LookupAnswer Lookup(const std::string& strName, bool bAll);

    // The session's table, open on table 1 after Open, for reads beyond a lookup; its
    // index for a search with an observer or a walk of the keys (CTreeIndex). A
    // Lookup reopens the table (and so makes a new index object); the damage that
    // these reads meet is collected into TakeDamage.
    CDbTable* Table() { return m_pTable; }
    CTreeIndex* Index();
    // The table's three files as images in memory, or nullptr when the session reads
    // the files through streams. They stay as they are for the session's life, and
    // only reads of them are made: another thread may read them through objects of
    // its own (a CTreeIndex over m_index) while the session serves lookups.
    const TableImages* Images() const { return m_pFiles ? &m_images : nullptr; }
    // True when a file of the images is no longer the one opened (replaced or cut
    // short in place: CMappedFile::Changed); a new Open reads what lies there now.
    bool FilesChanged() const;
    // The damage reasons collected since the last call (each once), and forgets them.
    std::vector<std::string> TakeDamage();

private:
    class COpener;
    // The folder as the engine's narrow paths take it, with a separator, and
    // whether it can be written so and its table paths fit.
    struct EngineFolder
    {
        bool m_bNarrow = false;
        bool m_bFits = false;
        std::string m_strPath;
    };

    void Close();
    // One attempt of Open, between the readings of the folder: the files checked and
    // mapped, and the engine started over them; Failed with a reason.
    OpenAttempt OpenOnce(const std::string& strDirectory, SessionReads reads, const EngineFolder& folder,
                         std::string& strReason);
    // The engine over the files just mapped or checked: the table open on table 1.
    // False with strReason when the index is not an index.
    bool StartEngine(const std::string& strDirectory, std::string& strReason);
    // Fills the answer from the lookup's outcome and the loaded result list (and
    // every record for bAll).
    void TakeAnswer(LookupOutcome outcome, LookupAnswer& answer, bool bAll);
    static void OnDamage(void* pUser, const char* pszReason);

    std::string m_strEngineFolder;  // the folder as the engine's narrow paths take it, with a separator
    std::unique_ptr<CMappedFile[]> m_pFiles;  // ext, cor, tre; empty when read through streams
    TableImages m_images;
    OpenTries m_tries;
    FolderReading m_reading;
    CDbTable* m_pTable;
    CResultList* m_pResultList;
    std::vector<std::string> m_vecDamage;
};
