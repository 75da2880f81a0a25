/*
 * Recognises the institute edition by comparing the identifier exactly with kInstituteIdentifier;
 * the settings overload passes on its identifier.
 */
#include "config/app_settings.h"

namespace corvela {

bool is_institute_edition(std::string_view identifier) {
    return identifier == kInstituteIdentifier;
}

bool is_institute_edition(const AppSettings& settings) {
    return is_institute_edition(settings.identifier);
}

}  // namespace corvela
