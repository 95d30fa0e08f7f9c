#pragma once
// The ruled-line pen of a text view: each step rewrites the cell under the
// cursor and the cell it moves into so that box-drawing lines join (corners,
// junctions and crossings appear by themselves), adds lines and filling
// spaces where the drawing leaves the text, and moves the cursor onto the
// new cell. Also the frame around a box selection and the insertion of a
// ruled row or column. A cell is two display columns; positions are layout
// positions of the view.

#include <QString>

class CViewCore;
class IViHost;
struct SLayoutPos;

// The bits of the cells around the cursor cell, and the connections they
// offer to it (the upper cell's down side as its up side, and so on).
struct SRuledNeighbours {
    int up = 0, down = 0, left = 0, right = 0;
    int implied = 0;
};

class CRuledLineOps {
public:
    // weight: the current line weight, 1 thin or 2 thick.
    CRuledLineOps(IViHost *host, CViewCore *core, int weight);

    // One pen step, drawing or erasing; false when the step is refused.
    // Up and down steps with undoGroup run as one undo step.
    bool ruledUp(bool erase, bool undoGroup = true);
    bool ruledDown(bool erase, bool undoGroup = true);
    bool ruledLeft(bool erase);
    bool ruledRight(bool erase);
    SRuledNeighbours ruledNeighbourBits() const;
    // Writes a cell's text at a display column of the cursor line (see the
    // rules in the source); the cursor goes onto the written cell.
    void putRuledCell(const QString &text, int column);
    // A frame of the current weight around the box selection, one undo step.
    bool drawBoxRuled();
    // A ruled row (or, with a box selection, a column) before or after the
    // cursor's; one undo step.
    bool insertRuledRowBefore() { return insertRuledRow(false); }
    bool insertRuledRowAfter() { return insertRuledRow(true); }

private:
    enum EDir { DirUp, DirDown, DirLeft, DirRight };
    bool step(EDir dir, bool erase);
    bool insertRuledRow(bool after);
    bool insertRuledColumn(bool after);
    // Writes a cell at a column of a layout line; the offset it starts at.
    int putCellAt(int line, const QString &text, int column);
    // The 1-based display column of a position (the end column past the text).
    int columnOf(const SLayoutPos &pos) const;
    // The offset of the character that starts at (or first after) a column.
    int offsetAtColumn(int line, int column) const;
    int cellBitsAt(int line, int column) const;

    IViHost *m_host;
    CViewCore *m_core;
    int m_weight;
};
