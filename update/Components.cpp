/*
 * Reads the numbered FILE and SHA256_ entries of one ini section into a list, stopping at the
 * first FILE key that is missing or empty. Each entry is checked in order: name first, then
 * whether the hash is present, then its form. The first failure returns at once with its FILE
 * value in `offending`, leaving `components` untouched.
 */
#include "update/Components.h"

#include "update/HttpDownload.h"
#include "update/UpdateIni.h"

ComponentListResult ReadComponentList(const std::string& iniPath, const std::string& section,
                                      std::vector<Component>* components, std::string* offending)
{
    std::vector<Component> list;
    for (int n = 0;; ++n) {
        Component component;
        component.object = ReadProfileText(iniPath, section, "FILE" + std::to_string(n), std::string());
        if (component.object.empty())
            break;
        component.fileName = LocalFileName(component.object);
        component.sha256 = ReadProfileText(iniPath, section, "SHA256_" + std::to_string(n), std::string());
        if (!IsPlainFileName(component.fileName)) {
            *offending = component.object;
            return ComponentListResult::NotPlainFileName;
        }
        if (component.sha256.empty()) {
            *offending = component.object;
            return ComponentListResult::MissingChecksum;
        }
        if (!IsSha256Text(component.sha256)) {
            *offending = component.object;
            return ComponentListResult::BadChecksumText;
        }
        list.push_back(component);
    }
    *components = list;
    return ComponentListResult::Ready;
}
