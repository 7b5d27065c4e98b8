// Opening, creating and saving sessions through the settings store.
#include "personality.h"

#include <afx/testhook.h>
#include <gtest/gtest.h>

namespace {

bool Open(TestSession& s, const std::string& path)
{
    // The inventory goes in before the open, which looks up the file's communication method there.
    UseInventory(s);
    return s.doc->OnOpenDocument(path.c_str()) != FALSE;
}

// Answers null if the store cannot be made or the file cannot be opened. Otherwise the caller owns
// the reference and must release it.
IConfigReadWrite* ReadStore(const std::string& path)
{
    IConfigReadWrite* store = nullptr;
    CoCreateInstance(CLSID_ConfigReadWrite, nullptr, CLSCTX_INPROC_SERVER, IID_IConfigReadWrite,
                     reinterpret_cast<void**>(&store));
    if (store && store->Open(path.c_str(), CONFIG_READ, "Personality\\TEST", "") != S_OK) {
        store->Release();
        store = nullptr;
    }
    return store;
}

std::string StoreString(IConfigReadWrite* store, const char* section, const char* key)
{
    CString out;
    // The default text tells an absent key from one that is present with an empty or zero value.
    store->GetString(section, key, "<missing>", out, 0);
    return (LPCSTR)out;
}

}  // namespace

TEST(Settings, OpenReadsTheSessionFileAndSaveWritesEveryDocumentKey)
{
    // The values are picked to differ from what a careless read would give: the method name is in
    // lower case, TextTranslateEnable is 2, and there is no Language key.
    std::string path = WriteFile("open.cvw",
                                 "[Session Settings]\r\nCommunication Method=loopback\r\nPasteInBlockMode=1\r\n"
                                 "DefaultXferMode=3\r\n"
                                 "[CharacterTranslation]\r\nPCFileFormat=1\r\nTextTranslateEnable=2\r\n"
                                 "[Other]\r\nKept=yes\r\n");
    TestSession s;
    // Read before the open, so that the later comparison shows the file left the default language
    // alone.
    LANGID language = s.doc->GetSessionLangID();
    ASSERT_TRUE(Open(s, path));
    ASSERT_NE(s.doc->GetCommMethod(), nullptr);
    EXPECT_EQ(std::string(s.doc->GetCommMethod()->name), "loopback");   // found without regard to case
    EXPECT_TRUE(s.doc->GetConnection()->HasMethod());
    EXPECT_TRUE(s.doc->GetPCFileFormat());
    EXPECT_FALSE(s.doc->GetTextTranslate());   // only exactly 1 turns a flag on
    EXPECT_EQ(s.doc->GetTransferMode(), 3);
    EXPECT_EQ(s.doc->GetSessionLangID(), language);   // no "Language": the default stays
    EXPECT_EQ(s.frame->addEvents, 1);
    EXPECT_FALSE(s.doc->IsModified());

    // Saving under a second name means that every key read back below was written by the save and
    // not left over from the input file.
    std::string saved = TempFile("saved.cvw");
    ASSERT_TRUE(s.doc->OnSaveDocument(saved.c_str()));
    IConfigReadWrite* store = ReadStore(saved);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(StoreString(store, "Session Settings", "Communication Method"), "loopback");
    EXPECT_EQ(StoreString(store, "Session Settings", "Language"), std::to_string(language));
    EXPECT_EQ(StoreString(store, "Session Settings", "Personality"), "");
    EXPECT_EQ(StoreString(store, "Session Settings", "PasteInBlockMode"), "1");
    EXPECT_EQ(StoreString(store, "Session Settings", "DefaultXferMode"), "3");
    EXPECT_EQ(StoreString(store, "CharacterTranslation", "PCFileFormat"), "1");
    // The 2 in the input was loaded as off, so it comes back as 0 and not as 2.
    // BinaryTranslateEnable and the Macro names were not in the input at all, so those values come
    // from the document.
    EXPECT_EQ(StoreString(store, "CharacterTranslation", "TextTranslateEnable"), "0");
    EXPECT_EQ(StoreString(store, "CharacterTranslation", "BinaryTranslateEnable"), "0");
    EXPECT_EQ(StoreString(store, "Macro", "UserFileName"), "User.cvm");
    EXPECT_EQ(StoreString(store, "Macro", "WorkgroupFileName"), "Workgrp.cvm");
    EXPECT_NE(StoreString(store, "Shell", "Icon").find("| 1"), std::string::npos);
    store->Release();
}

TEST(Settings, AMethodMissingFromTheInventoryFailsTheOpenWithItsMessage)
{
    AfxTestHook::Reset();
    // The hook answers the box with OK, so the failing open does not wait for a user.
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    std::string path = WriteFile("missing.cvw", "[Session Settings]\r\nCommunication Method=NoSuchMethod\r\n");
    TestSession s;
    EXPECT_FALSE(Open(s, path));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Cannot open session settings file."});
    // A failed open must leave neither a connection nor an event manager behind, and the close
    // below has to cope with both being gone already.
    EXPECT_EQ(s.doc->GetConnection(), nullptr);
    EXPECT_EQ(s.doc->GetEventManager(), nullptr);
    s.CloseDocument();   // the clean-up runs again without harm
}

TEST(Settings, AFailedSaveIsReportedAndKeepsTheSessionModified)
{
    std::string path = WriteFile("tosave.cvw", "[Session Settings]\r\nCommunication Method=Loopback\r\n");
    TestSession s;
    ASSERT_TRUE(Open(s, path));
    s.doc->SetModifiedFlag(TRUE);
    // Reset comes after the successful open, so the records compared below hold only what the save
    // reported.
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    EXPECT_FALSE(s.doc->OnSaveDocument("Z:\\no\\such\\folder\\x.cvw"));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Unable to save session settings."});
    EXPECT_TRUE(s.doc->IsModified());
}

TEST(Settings, ALanguageInTheFileSwitchesTheSession)
{
    // 1033 is 0x409. The icon text is 600 characters, well over MAX_PATH (260), so its index 7
    // lies beyond what a path-sized field can hold and the expected index is 0.
    std::string path = WriteFile("lang.cvw", "[Session Settings]\r\nCommunication Method=Loopback\r\nLanguage=1033\r\n"
                                             "[Shell]\r\nIcon=" + std::string(600, 'x') + "|7\r\n");
    TestSession s;
    // Starting from 0x407 makes the switch visible: without it, a default of 0x409 would pass even
    // if the file's language were ignored.
    s.doc->SetSessionLangID(0x407);
    ASSERT_TRUE(Open(s, path));
    EXPECT_EQ(s.doc->GetSessionLangID(), 0x409);
    // The frame learns the language through LoadAccelTable, so this shows that the accelerators
    // were reloaded for it too.
    EXPECT_EQ(s.frame->accelLanguage, 0x409);
    // An icon text longer than a path is not read past its field.
    EXPECT_EQ(s.doc->GetIconResourceIndexFromSpec(), 0);
    s.doc->SetIconSpec(4);
    EXPECT_EQ(s.doc->GetIconResourceIndexFromSpec(), 4);
}

TEST(Settings, ANewSessionTakesThePersonalitysMethodOrFailsWithoutOne)
{
    {
        TestSession s;
        // GetDefaultCommMethod hands this name to the new session; it must be set before
        // OnNewDocument runs.
        s.doc->defaultMethod = "Loopback";
        UseInventory(s);
        EXPECT_TRUE(s.doc->OnNewDocument());
        ASSERT_NE(s.doc->GetCommMethod(), nullptr);
        EXPECT_TRUE(s.doc->GetConnection()->HasMethod());
        EXPECT_TRUE(s.doc->IsModified());   // the method's own dialog was accepted
    }
    {
        TestSession s;   // no default and no New Session dialog: the choice fails
        UseInventory(s);
        EXPECT_FALSE(s.doc->OnNewDocument());
        EXPECT_EQ(s.doc->GetCommMethod(), nullptr);
        EXPECT_FALSE(s.doc->IsModified());
    }
}

TEST(Settings, ASessionWithoutEventManagerFailsAndCleansUpTwice)
{
    // The event manager's class fails in this process only for the
    // construction: other test programs share the registry.
    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(L"{9D53C842-D621-11CD-A333-0000C01A734A}", &clsid), S_OK);
    TestSession* s = nullptr;
    {
        orvatest::ClassFailsHere absent(clsid, E_OUTOFMEMORY);
        ASSERT_TRUE(absent.Registered());
        // Made on the heap so that the session outlives this block: the class fails only while
        // absent exists, and the checks below run after it has ended.
        s = new TestSession;
    }

    EXPECT_EQ(s->doc->GetDocState(), DOCSTATE_FAILED);
    EXPECT_EQ(s->doc->GetEventManager(), nullptr);
    EXPECT_EQ(s->doc->GetConnection(), nullptr);
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    std::string path = WriteFile("nomgr.cvw", "[Session Settings]\r\nCommunication Method=Loopback\r\n");
    EXPECT_FALSE(s->doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Cannot open session settings file."});
    // Closing a session that never had an event manager must work, and the destructor then runs
    // its own clean-up over what the close has left.
    s->CloseDocument();
    delete s;
    AfxTestHook::Reset();
}

TEST(EmulatorEvents, TranslationDefaultMapAndTransferModeAnswerTheirEvents)
{
    std::string path = WriteFile("events.cvw", "[Session Settings]\r\nCommunication Method=Loopback\r\n"
                                               "[CharacterTranslation]\r\nPCFileFormat=1\r\n");
    TestSession s;
    ASSERT_TRUE(Open(s, path));
    IEventManager* events = s.doc->GetEventManager();

    char text[] = "abc";
    // The buffer is translated in place by the test document's XlateBuffer, which turns "abc" into
    // "ABC" and returns the length, 3, as the event's result. The format of 1 it notes matches
    // PCFileFormat=1 in the file; both noted values start at -1, so a call that never came would
    // show.
    XlateBufferArgs args = {reinterpret_cast<BYTE*>(text), 3, 1, 0};
    EXPECT_EQ(FireNamedEvent(events, "XlateBufferEvent", EVENTWORD(&args), -1), 3);
    EXPECT_STREQ(text, "ABC");
    EXPECT_EQ(s.doc->xlateDirection, 1);
    EXPECT_EQ(s.doc->xlatePcFormat, 1);

    // Starts non-null, so the null found afterwards proves that the handler wrote to it.
    const char* mapName = "asked";
    EVENTWORD word = EVENTWORD(&mapName);
    EXPECT_EQ(FireNamedEvent(events, "KMEDGetDefMap", word, -1), 1);
    EXPECT_EQ(mapName, nullptr);

    // The first word, 2, is the new transfer mode, read back from the document on the next line.
    EXPECT_EQ(FireNamedEvent(events, "XferSetXferMode", 2, -7), 0);   // word 0 left as it was
    EXPECT_EQ(s.doc->GetTransferMode(), 2);
}

TEST(Settings, AReadOnlySessionFileIsNotSavedInPlace)
{
    std::string path = WriteFile("readonly.cvw", "[Session Settings]\r\nCommunication Method=Loopback\r\n");
    TestSession s;
    ASSERT_TRUE(Open(s, path));
    // Gives FileSave a path to save to in place; FALSE keeps the file out of the recent file list.
    s.doc->SetPathName(path.c_str(), FALSE);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // Kept to show that the refused save did not touch the file's contents.
    std::string before = ReadFile(path);
    AfxTestHook::Reset();
    AfxTestHook::Expect(AfxTestKind::MessageBox).Result(IDOK);
    EXPECT_FALSE(s.doc->FileSave());
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Unable to save session settings."});
    EXPECT_EQ(ReadFile(path), before);
    // The attribute must be cleared before the second save, and it also lets a later run write
    // this file again.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(s.doc->FileSave());   // writable again: saved in place
    // The text written at the start has no "Personality" in it, so finding the word proves that
    // the file was really rewritten.
    EXPECT_NE(ReadFile(path).find("Personality"), std::string::npos);
    AfxTestHook::Reset();
}
