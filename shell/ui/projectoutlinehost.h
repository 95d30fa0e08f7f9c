#pragma once
// The application as the outline bar's project side sees it
// (views/ui/projectoutline.h).

class IProjectOutlineHost;

IProjectOutlineHost &projectOutlineHost();
