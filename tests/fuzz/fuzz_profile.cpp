// A settings file read and edited the way the program does: every read call, then a write, a
// deletion and the reads again.

#include "FuzzSupport.h"

#include "profile/PrivateProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::inputFile(data, size, QStringLiteral("fuzz.ini"));
    for (int round = 0; round < 2; ++round) {
        const QStringList sections = profile::sectionNames(path);
        for (const QString &section : sections.mid(0, 8)) {
            for (const QString &key : profile::keyNames(path, section).mid(0, 8))
                profile::readString(path, section, key);
        }
        if (round == 0) {
            const QString section = sections.value(0, QStringLiteral("system"));
            profile::writeString(path, section, QStringLiteral("新键"), QStringLiteral("值"));
            profile::deleteKey(path, section, QStringLiteral("database"));
            if (sections.size() > 1)
                profile::deleteSection(path, sections[1]);
        }
    }
    return 0;
}
