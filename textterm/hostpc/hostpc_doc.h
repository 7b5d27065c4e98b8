// The session document's side of the host-to-PC extension commands: the host
// program's switch, the transfer result events, the buttons palette and the
// mouse actions of the session.
#pragma once

class CAllEmDoc;
class CTextEngine;
class CHostExtCommands;

// The commands of a text session's engine, answering for document.
CHostExtCommands* CreateDocHostExtCommands(CAllEmDoc* document, CTextEngine* engine);
