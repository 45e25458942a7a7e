/*
 * Makes a folder under the system temp path, failing the test otherwise, and removes its whole
 * tree unless the path stayed empty.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TempFolder::TempFolder()
{
    char base[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length >= sizeof base || !MakeTempFolder(base, &m_path))
        ADD_FAILURE() << "no temporary folder could be made (error " << GetLastError() << ")";
}

TempFolder::~TempFolder()
{
    if (!m_path.empty())
        RemoveTree(m_path);
}
