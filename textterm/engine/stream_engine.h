// Byte-level front end of the emulation: control bytes go one by one to the parser
// state, runs of printable bytes are written to the screen in as few operations as
// possible.
#pragma once
#include <memory>
#include "screen_types.h"
#include "seq_matcher.h"

class CTextEngine;
class CScreenOps;

class CStreamParserState {
public:
    CStreamParserState(CTextEngine* engine, CScreenOps* ops, const CEscCommandEntry* table);
    virtual ~CStreamParserState() = default;
    virtual bool IsControl(unsigned char byte) { (void)byte; return false; }
    virtual int OnByte(unsigned char byte);
    virtual void DispatchControl(unsigned char byte);

    CTextEngine* engine;
    CScreenOps* ops;
    CSequenceMatcher matcher;
    EscHandler const* controlTable = nullptr;
    bool controlsBelow32 = false;  // IsControl is exactly byte < 32 (the scan takes a fast path)
};

class CWyseParserState : public CStreamParserState {
public:
    CWyseParserState(CTextEngine* engine, CScreenOps* ops);
    bool IsControl(unsigned char byte) override { return byte < 32; }
    int OnByte(unsigned char byte) override;
    bool monitorEscape = false;
    bool sendProtectedOpen = false;

private:
    TERMINAL_MODES* m_modes;
};

class CStreamEngine {
public:
    explicit CStreamEngine(CTextEngine* engine);
    virtual ~CStreamEngine();
    void CreateParts();
    virtual CStreamParserState* CreateParserState();
    virtual CScreenOps* CreateScreenOps();
    int ProcessData(const char* data, int length);
    virtual int ContinueScan() { return 1; }
    void ScanPrintable(const char** p, const char** e);
    void ClipToRightMargin(const char** start, const char** end);
    void WritePrintable(const char** start, const char** end);

    CStreamParserState* Parser() const { return m_parser.get(); }
    CScreenOps* Ops() const { return m_ops.get(); }

protected:
    CTextEngine* m_engine;
    std::unique_ptr<CScreenOps> m_ops;
    std::unique_ptr<CStreamParserState> m_parser;
};

class CWyseStreamEngine : public CStreamEngine {
public:
    explicit CWyseStreamEngine(CTextEngine* engine);
    ~CWyseStreamEngine() override;
    CStreamParserState* CreateParserState() override;
    CScreenOps* CreateScreenOps() override;
    int ContinueScan() override { return m_pause ? 0 : 1; }
    void SetPause(bool on) { m_pause = on; }

private:
    int m_pause = 0;
};

// The Wyse command table (sorted, ending with the end marker) and the C0 handlers.
const CEscCommandEntry* WyseEscapeTable();
int WyseEscapeTableSize();
EscHandler const* WyseControlTable();
