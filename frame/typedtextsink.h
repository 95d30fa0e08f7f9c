#pragma once
// Where typed keys and committed input-method text are shown as they are
// typed (the caption ticker). The vi engine hands over each key it
// processes (not while '.' or a pending-key replay runs), the text view each
// finished composition. At most one sink is installed; none: nothing is
// passed on.

#include <QString>

class ITypedTextSink {
public:
    virtual ~ITypedTextSink() = default;
    virtual void pushChar(char16_t ch) = 0;
    virtual void pushText(const QString &text) = 0;
};

ITypedTextSink *typedTextSink();
void setTypedTextSink(ITypedTextSink *sink);
