#pragma once
// The words of the demo directory: surnames with realistic frequencies (a head of common ones and a long tail
// built from stems and suffixes), given names and patronymics that agree with the gender, streets, the
// settlements of one region and the names and departments of organisations. Each word comes in the spellings
// real listings show: as written, in capitals, and with е for ё.

#include <string>
#include <vector>

namespace dirdesk::tooling {

// One word in the spellings a listing may use. Where the word has no ё, the е forms equal the others.
struct Spelling {
    std::string plain; // Фёдоров
    std::string upper; // ФЁДОРОВ
    std::string plainE; // Федоров
    std::string upperE; // ФЕДОРОВ
    std::string initial; // Ф.
    std::string upperInitial;
};

struct Surname {
    Spelling male;
    Spelling female;
    double weight = 0;
};

struct MaleName {
    Spelling name;
    Spelling patronymicMale; // of a son of a man with this name
    Spelling patronymicFemale; // of a daughter
    double weight = 0;
};

struct FemaleName {
    Spelling name;
    double weight = 0;
};

struct Street {
    std::string forms[4]; // "ул. Ленина", "ул.Ленина", "УЛ. ЛЕНИНА", "Ленина ул."
    double weight = 0;
};

enum class SettlementKind { City, Town, Village };

struct Settlement {
    std::string name;
    std::string upper;
    SettlementKind kind = SettlementKind::Village;
    std::string areaCode; // 4 digits for the two cities (6-digit local numbers), 5 for the rest
    double weight = 0; // share of the region's listings
};

enum class OrganisationKind {
    Company,
    Sole,
    School,
    Kindergarten,
    Hospital,
    Clinic,
    Pharmacy,
    PostOffice,
    Shop,
    Administration
};

struct OrganisationType {
    OrganisationKind kind;
    double weight = 0;
    std::vector<std::string> departments;
};

struct DemoVocabulary {
    std::vector<Surname> surnames;
    std::vector<MaleName> maleNames;
    std::vector<FemaleName> femaleNames;
    std::vector<Street> streets;
    std::vector<Settlement> settlements;
    std::vector<OrganisationType> organisations;
    std::vector<std::string> legalForms; // ООО, ОАО ...
    std::vector<double> legalFormWeights;
    std::vector<std::string> companyNames; // what stands in the quotes: Амурснаб, Кедр-Сервис ...
    std::vector<std::string> shopNames;
};

DemoVocabulary buildDemoVocabulary();

} // namespace dirdesk::tooling
