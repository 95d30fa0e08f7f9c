#pragma once
// Who carries out an ex command. The vi engine parses a line and runs the
// rows of its own table (the commands on lines); every other command is
// looked up here. Features register their handlers from their own folders,
// each with the kinds of view it serves, so that this registry is the one
// place that tells what :xyz does in a text, binary or directory view:
//
//   registry.add(EExCommand::Resize, ExServesBinary, EExStage::View, &resize);
//
// A command runs in two stages. The application stage comes first and only
// when the engine has an application (edit/exapp.h): it reads and checks the
// argument and reports in the engine's message. The view stage follows and
// works on the view's own widgets. Within a stage the handlers of a command
// are tried in the order they were registered, those that serve the view's
// kind only; the first that answers true has carried the command out, false
// hands it on. A command nobody took goes to the host (IViHost::runExCommand,
// which test hosts use to record what reached them).
//
// A feature's registration runs once however often its layer is installed
// (installOnce). Handlers are plain functions: what they need they find
// through the call (SExCall) or through the application's own accessors.
//
// A feature may also bring a command of its own, name and all, without a row
// in the engine's table or an id in EExCommand: addCommand gives it an id
// after the built-in ones, and its spellings join the engine's table after
// the built-in rows (a typed prefix finds the first row that starts with it,
// so a built-in command keeps its abbreviations). From the feature's file:
//
//   const CExCommandRegistration kHexDump({{u"hexdump", ExRangeNone, u"hexdump", u"16進ダンプ"}},
//                                         ExServesBinary, EExStage::View, &hexDump);

#include "edit/exapp.h"
#include "edit/excommand.h"
#include "edit/vihost.h"

#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

class CViEngine;

// The kinds of view a handler serves (one bit per EExViewKind).
enum : quint32 {
    ExServesNoView = 1u << int(EExViewKind::None),
    ExServesText = 1u << int(EExViewKind::Text),
    ExServesDirectory = 1u << int(EExViewKind::Directory),
    ExServesProject = 1u << int(EExViewKind::Project),
    ExServesBinary = 1u << int(EExViewKind::Binary),
    ExServesOther = 1u << int(EExViewKind::Other),
    ExServesAny = ExServesNoView | ExServesText | ExServesDirectory | ExServesProject | ExServesBinary | ExServesOther,
};

enum class EExStage {
    Application,  // through the application interface; skipped without one
    View,         // on the view's widgets
};

// What a handler receives. app is the engine's application, or a do-nothing
// one when the engine has none (the view stage runs without it).
struct SExCall {
    CViEngine &vi;
    SExCommandArgs &args;
    IExApplication &app;
    IViHost *view;
    EExViewKind kind;
    bool text;    // kind is Text
    QString raw;  // the argument as typed
    QString arg;  // the argument without surrounding blanks
};

// True when the command was carried out; false hands it to the next handler.
using ExHandler = bool (*)(SExCall &call);

// One spelling of a command a feature adds: the name typed, the bits of the
// engine's rows (ExRange…, ExFileArgument, ExEdits) and the texts of the
// command list; a row without a syntax text is not listed.
struct SExCommandRow {
    const char16_t *name = nullptr;
    quint32 flags = 0;
    const char16_t *syntax = nullptr;
    const char16_t *description = nullptr;
};

struct SExAddedRow {
    SExCommandRow row;
    EExCommand command = EExCommand::None;
};

struct SExHandler {
    EExCommand command = EExCommand::None;
    quint32 serves = 0;
    EExStage stage = EExStage::Application;
    ExHandler run = nullptr;
};

class CExCommandRegistry {
public:
    // The program's registry; the edit layer's own handlers are in it from
    // the start.
    static CExCommandRegistry &instance();

    void add(EExCommand command, quint32 serves, EExStage stage, ExHandler run);
    // A command of the feature's own: a new id for its spellings, and its
    // handler as add() registers one. None (and nothing added) when it has
    // no spelling, no handler, or a name that a built-in or an added row
    // spells already.
    EExCommand addCommand(std::initializer_list<SExCommandRow> rows, quint32 serves, EExStage stage, ExHandler run);
    // The spellings added so far, in the order they were added.
    const std::vector<SExAddedRow> &addedRows() const { return m_rows; }
    // Runs a feature's registration unless a registration of that name ran
    // before; true when it ran now.
    bool installOnce(const char *feature, void (*registration)(CExCommandRegistry &registry));

    // The handlers of a command, in the order they are tried.
    std::vector<SExHandler> handlersOf(EExCommand command) const;
    // Tries the handlers of one stage; true when one carried the command out.
    bool run(EExStage stage, SExCall &call) const;

    // The kind of a view when there is no application to ask.
    static EExViewKind defaultViewKind(IViHost *view);
    static quint32 servesBit(EExViewKind kind) { return 1u << int(kind); }

private:
    std::vector<std::vector<SExHandler>> m_handlers;  // by command id
    std::set<std::string> m_installed;
    std::vector<SExAddedRow> m_rows;
    int m_nextCommand = int(EExCommand::BuiltinEnd);
};

// A feature's own command, added when the program starts (an object at
// namespace scope in the feature's file; the programs link every library
// whole, so the object is kept).
class CExCommandRegistration {
public:
    CExCommandRegistration(std::initializer_list<SExCommandRow> rows, quint32 serves, EExStage stage, ExHandler run)
        : m_command(CExCommandRegistry::instance().addCommand(rows, serves, stage, run))
    {
    }
    EExCommand command() const { return m_command; }

private:
    EExCommand m_command;
};

// The edit layer's handlers: the commands that open, save, close and
// compare documents, and those for windows, settings, maps, symbols,
// scripts' expressions, the built-in tests, folders, grep, tags and
// addresses (exfilecmds.cpp, exappcmds.cpp).
void registerFileExCommands(CExCommandRegistry &registry);
void registerApplicationExCommands(CExCommandRegistry &registry);
