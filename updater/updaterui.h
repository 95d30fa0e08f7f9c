#pragma once
// What the updater asks of its user: message boxes when a display exists,
// else the same texts on the terminal with the answers read from standard
// input.

#include <QString>

#include <cstdio>

class IUpdaterUi {
public:
    enum EAnswer { Yes, No, Cancel };
    virtual ~IUpdaterUi() = default;
    // A message with an OK button.
    virtual void message(const QString &text) = 0;
    // A question with Yes, No and Cancel buttons.
    virtual EAnswer ask(const QString &text) = 0;
};

// The terminal form: texts go to out (CR LF shown as LF); an answer is one
// line of input: "y", "yes" or "はい" for Yes, "n", "no" or "いいえ" for No,
// anything else or the end of input for Cancel.
class CTerminalUpdaterUi : public IUpdaterUi {
public:
    CTerminalUpdaterUi(FILE *in, FILE *out) : m_in(in), m_out(out) {}
    void message(const QString &text) override;
    EAnswer ask(const QString &text) override;
    static EAnswer parseAnswer(const QString &line);

private:
    FILE *m_in;
    FILE *m_out;
};
