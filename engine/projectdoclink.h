#pragma once
// What a text engine tells the project document it belongs to: one of the
// engine's global marks moved or was cleared (the project then marks itself
// modified).

class IProjectDocLink {
public:
    virtual ~IProjectDocLink() = default;
    virtual void setModified(bool modified) = 0;
};
