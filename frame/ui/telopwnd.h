#pragma once
// The caption ticker window "Typed Keys:": the keys and committed text the
// user types scroll by from right to left in large characters, for
// demonstrations and screen recordings. It installs itself as the typed-text
// sink while it lives; closing it deletes it.

#include "frame/telopstrip.h"
#include "frame/typedtextsink.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class CTelopWnd : public QWidget, public ITypedTextSink {
    Q_OBJECT
public:
    // A window owned by `owner` (it stays above it), at the owner's top left.
    explicit CTelopWnd(QWidget *owner);
    ~CTelopWnd() override;

    void pushChar(char16_t ch) override { m_strip.pushChar(ch); }
    void pushText(const QString &text) override { m_strip.pushText(text); }

    const CTelopStrip &strip() const { return m_strip; }
    // Tests drive the strip by their own clock (milliseconds).
    void setClock(std::function<qint64()> clock);
    void tickNow();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    CTelopStrip m_strip;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
};
