// Recognises escape sequences byte by byte against a sorted command table and
// collects the parameter bytes a command takes. All state survives between host
// data blocks.
#pragma once
#include <string>

class CStreamParserState;
typedef int (*EscHandler)(CStreamParserState* ctx);

enum { ESC_RUN = 0, ESC_PARAMS = 1, ESC_END = 77777 };

struct CEscCommandEntry {
    std::string sequence;  // bytes after ESC
    int kind;
    int fixedCount;
    int variableMax;       // 0 none, 1 up to 99 bytes, n > 1 up to n bytes
    int terminator;
    EscHandler handler;
    const char* name;
};

class CSequenceMatcher {
public:
    CSequenceMatcher(CStreamParserState* context, const CEscCommandEntry* table);
    virtual ~CSequenceMatcher() = default;

    int Reset();
    int Start(const char* text);
    int AddChar(unsigned char byte);
    int Lookup();
    void CollectParam(unsigned char byte);
    void Dispatch(bool clearParams);
    void BeginParams(bool clearParams);
    void SetEntry(const CEscCommandEntry* entry) { m_entry = entry; }
    void AddFixed(int n) { m_fixedLeft += n; }

    bool IsOpen() const { return m_open; }
    bool IsCollecting() const { return m_collecting; }
    const std::string& Params() const { return m_params; }
    std::string& MutableParams() { return m_params; }
    const CEscCommandEntry* Entry() const { return m_entry; }
    std::string GetSequenceText() const { return m_entry ? m_entry->sequence : std::string(); }

private:
    CStreamParserState* m_context;
    const CEscCommandEntry* m_table;
    unsigned m_resume = 0;
    bool m_open = false;
    std::string m_text;
    const CEscCommandEntry* m_entry = nullptr;
    bool m_collecting = false;
    std::string m_params;
    bool m_variableOpen = false;
    int m_variableLeft = 0;
    int m_terminator = 0;
    int m_fixedLeft = 0;
    unsigned m_first[256] = {};  // first entry not below each first byte
};
