// Looking names up exactly as the viewer does: through CDbTable::Lookup, CResultList and its composition.
#pragma once

#include "settings/InstallPaths.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CDbTable;
class CResultList;
class CTreeIndex;
class CTableImage;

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
};

// A database folder opened for lookups.
//
// Answers come from the three files held open as read-only images (mapped into
// memory natively), read once for all names: the same descent, record fetch, line
// read and composition as the viewer's, on the same bytes, without reopening the
// files and emptying the scratch file for every name as the viewer must.
//
// --all, and a folder whose files cannot be mapped, go through the engine itself
// (CDbTable::Lookup). For that the session owns the process-wide settings
// registration and the message box route of the engine while it exists, points
// NGPath and CDPath at the database folder, and LinDir at a private scratch folder
// that it creates in the system's temporary folder (where the result list keeps
// its empty "history.buf") and removes again when it ends: a lookup never writes
// into the database folder or the current folder.
class CLookupSession
{
public:
    CLookupSession();
    ~CLookupSession();

    CLookupSession(const CLookupSession&) = delete;
    CLookupSession& operator=(const CLookupSession&) = delete;

    // Checks that the folder holds a table the engine can open without creating or
    // ending anything: nmean.ext, nmean.cor and nmean.tre exist, the index ends in
    // its mark byte, and the marker file ngdb.id is there (no prompt for a disc).
    // Returns false with a reason ("DIR/nmean.tre: no such file") otherwise.
    bool Open(const std::string& strDirectory, std::string& strReason);

    // Looks a code page 1252 name up through CDbTable::Lookup. The name must be 1 to
    // 23 characters without NUL (the caller checks). With bAll, every record of the
    // range is read as well.
    LookupAnswer Lookup(const std::string& strName, bool bAll);

private:
    void Close();
    // Fills the answer from the loaded result list (and every record for bAll).
    void TakeAnswer(LookupAnswer& answer, bool bAll);
    // Sets up the engine's objects and scratch folder on first use; false with a reason.
    bool OpenEngine(std::string& strReason);
    LookupAnswer LookupThroughEngine(const std::string& strName, bool bAll);

    std::string m_strEngineFolder;  // the folder as the engine's narrow paths take it, with a separator
    CTableImage* m_pImage;          // the files' images; nullptr when they could not be mapped
    InstallPaths m_paths;
    std::filesystem::path m_pathScratch;
    CDbTable* m_pTable;
    CResultList* m_pResultList;
    int64_t m_nRecordFileSize;  // length of nmean.cor at open: bounds the records of --all
};
