#include "Tools.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ProgramFolder, HoldsTheProgramTemplateAndLicence)
{
    const QString bin = velmora::test::programFolder();
    for (const char* name : {"velmora", "empty.db", "license.txt"}) {
        EXPECT_TRUE(QFileInfo::exists(bin + "/" + name)) << name;
    }
}
