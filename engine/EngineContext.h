// Names database engine: CEngineContext, the inputs a table and a result list are given (folders, disc check, sinks).
#pragma once

#include "engine/ByteSource.h"

// The three files of a table held in memory (for a table opened over images).
struct TableImages
{
    FileImage m_text;    // ".ext"
    FileImage m_record;  // ".cor"
    FileImage m_index;   // ".tre"
};

// Answers a message as a message box would (kId... values); pUser is the context's.
using EngineMessageSink = int (*)(void* pUser, const char* pszText, unsigned nStyle);
// Takes one sentence saying why a read found damage ("index node at offset 160: key count 7").
using EngineDamageSink = void (*)(void* pUser, const char* pszReason);
// Makes sure the database can be reached before a lookup; false when the user gave up.
using EngineDiscCheck = bool (*)(void* pUser);

// What a CDbTable and a CResultList need from their caller, passed in rather than
// found in process-wide state: where the table's files are (a folder, or images in
// memory), where the scratch file goes (or none), the data-disc check before each
// lookup, where messages for the user go, and where reasons for damage go.
//
// A context is a small value, copied into each object it is given to; the strings,
// images and user data it points at are not owned and must outlive those objects.
class CEngineContext
{
public:
    // The viewer's: the table files in NGPath and the scratch file in LinDir of the
    // registered InstallPaths (SetCurrentInstallPaths), each looked up when it is
    // used; the data-disc check EnsureDataDisc; messages through PlatformMessageBox
    // (the application's message box); damage not reported.
    static CEngineContext Registered();
    // The table files in pszDatabaseFolder (ending in a separator; nullptr or empty:
    // unusable, every open fails with "ext"); no scratch file; no data-disc check;
    // messages through PlatformMessageBox; damage not reported.
    static CEngineContext ForFolder(const char* pszDatabaseFolder);
    // The table's files as images in memory (pImages not owned; a file whose image
    // has no data counts as missing); otherwise as ForFolder.
    static CEngineContext ForImages(const TableImages* pImages);

    // nullptr: no scratch file at all. (Not for the registered context, whose
    // scratch folder is LinDir.)
    void SetScratchFolder(const char* pszFolder);
    // nullptr: the database is always there.
    void SetDiscCheck(EngineDiscCheck pfnCheck);
    // nullptr: PlatformMessageBox.
    void SetMessageSink(EngineMessageSink pfnSink);
    // nullptr: damage is not reported.
    void SetDamageSink(EngineDamageSink pfnSink);
    // Handed to every sink and check.
    void SetUser(void* pUser);

    // The folder of the table files; "" when unusable or the table is in images.
    const char* DatabaseFolder() const;
    // The folder of the scratch file, or nullptr for none.
    const char* ScratchFolder() const;
    // The images, or nullptr when the table is read from files.
    const TableImages* Images() const { return m_pImages; }

    bool CheckDisc() const;
    int ShowMessage(const char* pszText, unsigned nStyle) const;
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

    bool m_bRegistered;  // folders from the registered InstallPaths
    const char* m_pszDatabaseFolder;
    const char* m_pszScratchFolder;
    const TableImages* m_pImages;
    EngineDiscCheck m_pfnDiscCheck;
    EngineMessageSink m_pfnMessage;
    EngineDamageSink m_pfnDamage;
    void* m_pUser;
};
