/*
 * Builds a plain QWidget under the given parent and destroys it.
 */
#include "views/ui/zmdichildwnd.h"

CZMDIChildWnd::CZMDIChildWnd(QWidget *parent) : QWidget(parent) {}

CZMDIChildWnd::~CZMDIChildWnd() = default;
