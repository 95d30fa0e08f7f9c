// The ex commands of the binary view: each acts on the pane it was typed
// for and reaches the application through the pane's environment.

#include "edit/exregistry.h"
#include "edit/vistate.h"
#include "settings/cmdids_file.h"
#include "views/ui/binview.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The pane an ex command was typed for; null when it is none.
CBinView *paneOf(const SExCall &x)
{
    return secondaryViewOf<CBinView>(x.view);
}

// A number of an ex argument: 0x hexadecimal or decimal; -1 when malformed.
qint64 exNumber(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The prefix alone selects the base: "0x10" gives 16, "10" gives 10, and "ff" fails because it
    // is read as decimal.
    qint64 v =
        t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    // Malformed, overflowing and negative numbers all become -1, so callers need just one test for
    // values below zero.
    return ok && v >= 0 ? v : -1;
}

// How a file opens: 0 by its contents, 1 as binary.
template <int How> bool openTyped(SExCall &x)
{
    CBinView *v = paneOf(x);
    // An empty path fails here, before the environment is asked to open anything.
    return v && !x.arg.isEmpty() && v->env()->openFile(x.arg, How);
}

}  // namespace

// The handlers hold no pane. Each looks it up from the call, so one registration serves all panes,
// and a call without a binary pane returns false.
void registerBinaryViewExCommands(CExCommandRegistry &r)
{
    constexpr quint32 serves = ExServesBinary;
    constexpr EExStage stage = EExStage::View;
    r.add(EExCommand::SetBinaryValue, serves, stage, [](SExCall &x) {
        CBinView *v = paneOf(x);
        if (!v)
            return false;
        // The range fill: <first>[,<last>]=<value>, addresses as numbers.
        static const QRegularExpression fill(QStringLiteral("^\\s*((?:0[xX])?[0-9a-fA-F]+)\\s*(?:,\\s*((?:0[xX])?[0-9a-"
                                                            "fA-F]+))?\\s*=\\s*((?:0[xX])?[0-9a-fA-F]+)\\s*$"));
        // The whole typed line is matched, because the addresses stand where other commands have
        // their name. Hex digits without 0x pass the pattern, but exNumber then refuses them.
        const QRegularExpressionMatch fm = fill.match(x.args.line);
        const qint64 first = fm.hasMatch() ? exNumber(fm.captured(1)) : -1;
        // Without a second address the range is one byte: "0x10=0xff" sets first and last both to
        // 16.
        const qint64 last = fm.hasMatch() && !fm.captured(2).isEmpty() ? exNumber(fm.captured(2)) : first;
        const qint64 value = fm.hasMatch() ? exNumber(fm.captured(3)) : -1;
        // A malformed last address is -1 and so smaller than a valid first one, which lets the
        // order test catch it too.
        if (first < 0 || last < first || value < 0 || value > 255) {
            viState(&x.vi)->message = QStringLiteral("設定する値を指定してください。例：0x100,0x1ff=0x12");
            return false;
        }
        // The end passed is one past the last address: "0x100,0x1ff=0x12" calls fillBytes(0x100,
        // 0x200, 0x12). Clamping comes before the casts, so 0x100000000 can't wrap round to
        // address 0.
        v->core().fillBytes(quint32(std::min<qint64>(first, 0xFFFFFFFFLL)),
                            quint32(std::min<qint64>(last + 1, 0xFFFFFFFFLL)),
                            quint8(value));
        return true;
    });
    r.add(EExCommand::Resize, serves, stage, [](SExCall &x) {
        CBinView *v = paneOf(x);
        if (!v)
            return false;
        const qint64 n = exNumber(x.arg);
        if (n < 0) {
            viState(&x.vi)->message = QStringLiteral("新しいサイズを指定してください。例：resize 0x400");
            return false;
        }
        return v->core().setDataSize(n);
    });
    r.add(EExCommand::Write, serves, stage, [](SExCall &x) {
        CBinView *v = paneOf(x);
        // Saving under another name isn't served: an argument makes the command fail.
        return v && x.arg.isEmpty() && v->env()->runAppCommand(ID_FILE_SAVE);
    });
    r.add(EExCommand::Quit, serves, stage, [](SExCall &x) {
        CBinView *v = paneOf(x);
        if (!v)
            return false;
        // With "!" the modified flag is cleared before the close command runs, so closing finds a
        // document without changes.
        if (x.args.bang && v->document())
            v->document()->setModifiedFlag(false);
        return v->env()->runAppCommand(ID_FILE_CLOSE);
    });
    r.add(EExCommand::Exit, serves, stage, [](SExCall &x) {
        CBinView *v = paneOf(x);
        // The && keeps the file open when saving fails.
        return v && v->env()->runAppCommand(ID_FILE_SAVE) && v->env()->runAppCommand(ID_FILE_CLOSE);
    });
    r.add(EExCommand::WriteAll, serves, stage, [](SExCall &x) {
        CBinView *v = paneOf(x);
        return v && v->env()->runAppCommand(ID_FILE_SAVE_ALL);
    });
    r.add(EExCommand::EditAsBinary, serves, stage, &openTyped<1>);
    r.add(EExCommand::Edit, serves, stage, &openTyped<0>);
    r.add(EExCommand::New, serves, stage, &openTyped<0>);
}
