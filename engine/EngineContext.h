// Names database engine: CEngineContext, the inputs a table and a result list are given (folders, disc check and prompt, sinks).
#pragma once

#include "engine/ByteSource.h"
#include "settings/DataDisc.h"

// The three files of a table held in memory (for a table opened over images).
struct TableImages
{
    ByteSpan m_text;    // ".ext"
    ByteSpan m_record;  // ".cor"
    ByteSpan m_index;   // ".tre"
};

class CTreeIndex;

// One of a table's files that is read through a byte source.
enum class TableFileKind
{
    Text,    // ".ext"
    Record,  // ".cor"
};

// The source of one open file of a table, as its context opened it (a stream of a
// file in the database folder, or an image); a table holds one for each of its files.
class CTableSource
{
public:
    CTableSource() : m_pOpen(nullptr) {}
    CTableSource(const CTableSource&) = delete;
    CTableSource& operator=(const CTableSource&) = delete;

    // The open source, or nullptr when none is open.
    CByteSource* Get() const { return m_pOpen; }
    // Closes the source; repeatable.
    void Close();

private:
    friend class CEngineContext;

    CStreamSource m_stream;
    CImageSource m_image;
    CByteSource* m_pOpen;  // &m_stream or &m_image while open
};

// Takes one sentence saying why a read found damage ("index node at offset 160: key count 7").
using EngineDamageSink = void (*)(void* pUser, const char* pszReason);
// Makes sure the database can be reached before a lookup, asking the user through
// prompt (the context's disc prompt) as it needs; false when the user gave up.
using EngineDiscCheck = bool (*)(void* pUser, const DiscPrompt& prompt);

// The words for an open that met a swap at every attempt (LookupOutcome::Busy).
constexpr const char* kDatabaseBusyMessage =
    "The database is being replaced (its files changed while they were opened); try again.";

// The points of an open of a build's files from a folder, in order (see OpenOneBuild, SwapGuard.h).
enum class OpenStep
{
    Begin,         // before the first reading of the folder
    FolderRead,    // the marker and journal read; the files not yet opened
    TextOpened,    // ".ext" open
    RecordOpened,  // ".cor" open
    IndexOpened,   // ".tre" open (or created)
    FolderReread,  // the second reading taken; the open is about to be accepted or retried
    Waiting,       // before a pause between two attempts
};
// Told about every point of an open, for tests that stall an open or interleave a swap with it.
using EngineOpenObserver = void (*)(void* pUser, OpenStep step);

// How often an open from a folder is tried while a swap changes the files under it,
// and the pauses between attempts (each twice the one before, at most nMaxWaitMs).
struct OpenRetryPolicy
{
    int m_nAttempts;
    int m_nFirstWaitMs;
    int m_nMaxWaitMs;

    // The pause before attempt nAttempt (1 for the first retry): nFirstWaitMs, then
    // each twice the one before, at most nMaxWaitMs.
    unsigned WaitBeforeAttempt(int nAttempt) const
    {
        long long nWaitMs = m_nFirstWaitMs > 0 ? m_nFirstWaitMs : 0;
        for (int i = 1; i < nAttempt; ++i)
            nWaitMs = nWaitMs * 2 > m_nMaxWaitMs ? m_nMaxWaitMs : nWaitMs * 2;
        return static_cast<unsigned>(nWaitMs > 0 ? nWaitMs : 0);
    }
};
// About 2.5 seconds of attempts in all: longer than any swap takes.
constexpr OpenRetryPolicy kDefaultOpenRetry = {13, 10, 320};

// How an open of one build's files is tried (OpenOneBuild, SwapGuard.h): its
// attempts and pauses, and who hears each of its steps.
struct OpenTries
{
    OpenRetryPolicy m_policy = kDefaultOpenRetry;
    EngineOpenObserver m_pfnObserver = nullptr;  // nullptr: nobody
    void* m_pUser = nullptr;                     // handed to the observer
};

// What a CDbTable and a CResultList need from their caller, passed in rather than
// found in process-wide state: where the table's files are (a folder, or images in
// memory) and the opening of their sources, where the scratch file goes (or none),
// the data-disc check before each lookup and how the user is asked for the disc,
// and where reasons for damage go. The engine shows nothing and ends nothing: a
// lookup answers its outcome, and the caller decides what the user sees.
//
// A context is a small value, copied into each object it is given to; the strings,
// images and user data it points at are not owned and must outlive those objects.
class CEngineContext
{
public:
    // The table files in pszDatabaseFolder (ending in a separator; nullptr or empty:
    // unusable, every open fails: LookupOutcome::TextFileMissing); no scratch file;
    // no data-disc check and nobody to ask for the disc; damage not reported. The
    // viewer's context is this one over NGPath with LinDir as scratch folder, its
    // disc check and the application's prompt (MakeViewerContext).
    static CEngineContext ForFolder(const char* pszDatabaseFolder);
    // The table's files as images in memory (pImages not owned; no file is ever
    // missing); otherwise as ForFolder.
    static CEngineContext ForImages(const TableImages* pImages);

    // nullptr: no scratch file at all.
    void SetScratchFolder(const char* pszFolder);
    // nullptr: the database is always there.
    void SetDiscCheck(EngineDiscCheck pfnCheck);
    // How the user is asked for the data disc: by the disc check, and after an
    // open that met a swap at every attempt, which counts as a missing database
    // (the viewer's way). None (the default): the check gets a prompt that gives
    // up, and such an open ends the lookup with LookupOutcome::Busy.
    void SetDiscPrompt(const DiscPrompt& prompt);
    // nullptr: damage is not reported.
    void SetDamageSink(EngineDamageSink pfnSink);
    // Handed to every sink, check and observer (the prompt has its own).
    void SetUser(void* pUser);
    // nullptr: no observer.
    void SetOpenObserver(EngineOpenObserver pfnObserver);
    void SetOpenRetry(const OpenRetryPolicy& policy);

    // The folder of the table files; "" when unusable or the table is in images.
    const char* DatabaseFolder() const;
    // The folder of the scratch file, or nullptr for none.
    const char* ScratchFolder() const;
    // The images, or nullptr when the table is read from files.
    const TableImages* Images() const { return m_pImages; }
    // True when the table's files are images: they do not change while a table
    // reads them, so nothing is read around their opens and no open is retried.
    bool HasFixedSources() const { return m_pImages != nullptr; }

    // Opens one of the table pszBaseName's files into source, closing what it held:
    // the image, or the file in the database folder, read through a stream (".ext"
    // buffered: summaries and lines are read from it byte by byte; ".cor"
    // unbuffered: a record is one read). False when the file cannot be opened (the
    // folder unusable, the path too long, no such file; never for an image).
    bool OpenSource(TableFileKind file, const char* pszBaseName, CTableSource& source) const;
    // The index of the table pszBaseName (owned by the caller; nullptr when there is
    // no memory): over the image, or the file in the database folder, where a missing
    // one is created when pfnMayCreate(pGuardUser) says so (see CTreeIndex).
    CTreeIndex* OpenIndex(const char* pszBaseName, bool (*pfnMayCreate)(void*), void* pGuardUser) const;

    bool CheckDisc() const;
    // True when there is someone to ask for the data disc (SetDiscPrompt).
    bool CanAskForDisc() const { return m_discPrompt.CanAsk(); }
    // Asks for the data disc; the answer (kIdOk, kIdCancel; kIdCancel when nobody can be asked).
    int AskForDisc() const { return m_discPrompt.Ask(); }
    void NoteOpenStep(OpenStep step) const
    {
        if (m_pfnOpenObserver != nullptr)
            m_pfnOpenObserver(m_pUser, step);
    }
    // The retry policy and the open observer, for OpenOneBuild.
    OpenTries Tries() const { return OpenTries{m_openRetry, m_pfnOpenObserver, m_pUser}; }
    bool WantsDamage() const { return m_pfnDamage != nullptr; }
    // Formats a reason (printf style, cut at 255 characters) and hands it to the
    // damage sink; does nothing without one.
    void ReportDamage(const char* pszFormat, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    CEngineContext();

    const char* m_pszDatabaseFolder;
    const char* m_pszScratchFolder;
    const TableImages* m_pImages;
    EngineDiscCheck m_pfnDiscCheck;
    DiscPrompt m_discPrompt;
    EngineDamageSink m_pfnDamage;
    EngineOpenObserver m_pfnOpenObserver;
    OpenRetryPolicy m_openRetry;
    void* m_pUser;
};
