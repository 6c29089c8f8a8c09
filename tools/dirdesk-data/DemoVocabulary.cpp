/*
 * Builds the weighted word lists the demo directory is drawn from. Constant tables hold raw words,
 * packed as separated strings or as small source structs; buildDemoVocabulary() unpacks them with
 * split(), derives gendered and tail surnames, makes spelling variants and fills one
 * DemoVocabulary by value. Weights are either written in the tables or computed from a word's
 * position, so the order of entries in the surname and street lists carries meaning. Text is UTF-8
 * throughout, which is why changes of case and letters go through QString while suffix tests work
 * on bytes.
 */
#include "tools/dirdesk-data/DemoVocabulary.h"

#include <QString>

#include <cmath>
#include <cstring>
#include <set>

namespace dirdesk::tooling {

namespace {

// The most common surnames, most frequent first (male forms).
const char* const kCommonSurnames
    = "Иванов Смирнов Кузнецов Попов Васильев Петров Соколов Михайлов Новиков Фёдоров Морозов Волков Алексеев "
      "Лебедев Семёнов Егоров Павлов Козлов Степанов Николаев Орлов Андреев Макаров Никитин Захаров Зайцев "
      "Соловьёв Борисов Яковлев Григорьев Романов Воробьёв Сергеев Кузьмин Фролов Александров Дмитриев Королёв "
      "Гусев Киселёв Ильин Максимов Поляков Сорокин Виноградов Ковалёв Белов Медведев Антонов Тарасов Жуков "
      "Баранов Филиппов Комаров Давыдов Беляев Герасимов Богданов Осипов Сидоров Матвеев Титов Марков Миронов "
      "Крылов Куликов Карпов Власов Мельников Денисов Гаврилов Тихонов Казаков Афанасьев Данилов Савельев "
      "Тимофеев Фомин Чернов Абрамов Мартынов Ефимов Федотов Щербаков Назаров Калинин Исаев Чернышёв Быков "
      "Маслов Родионов Коновалов Лазарев Воронин Климов Филатов Пономарёв Голубев Кудрявцев Прохоров Наумов "
      "Потапов Журавлёв Овчинников Трофимов Леонов Соболев Ермаков Колесников Гончаров Емельянов Никифоров "
      "Грачёв Котов Гришин Ефремов Архипов Громов Кириллов Малышев Панов Моисеев Румянцев Акимов Кондратьев "
      "Бирюков Горбунов Анисимов Ерёмин Тихомиров Галкин Лукьянов Михеев Скворцов Юдин Белоусов Нестеров "
      "Симонов Прокофьев Харитонов Князев Цветков Левин Митрофанов Воронов Аксёнов Софронов Мальцев Логинов "
      "Горшков Савин Краснов Майоров Демидов Елисеев Рыбаков Сафонов Плотников Дёмин Хохлов Фадеев Молчанов "
      "Игнатов Литвинов Ершов Ушаков Дементьев Рябов Мухин Калашников Леонтьев Лобанов Кузин Корнилов "
      "Евдокимов Бородин Платонов Некрасов Балашов Бобров Жданов Блинов Игнатьев Коротков Муравьёв Крюков "
      "Беляков Богомолов Дроздов Лавров Зуев Петухов Ларин Никулин Серов Терентьев Зотов Устинов Фокин "
      "Самойлов Константинов Сахаров Шишкин Самсонов Черкасов Чистяков Носов Спиридонов Карасёв Авдеев "
      "Воронцов Зверев Владимиров Селезнёв Нечаев Кудряшов Седов Фирсов Андрианов Панин Головин Терехов "
      "Ульянов Шестаков Агеев Никонов Селиванов Баженов Гордеев Кожевников Пахомов Зимин Костин Широков "
      "Филимонов Ларионов Овсянников Сазонов Суворов Нефёдов Любимов Львов Горелов Щукин Зарубин Ёлкин "
      "Шевченко Бондаренко Ковальчук Ткаченко Кравченко Коваленко Мельниченко Ким Пак Цой Ли Хан Тен "
      "Петросян Саркисян Григорян Акопян Оганесян Черных Седых Белых Толстых Высоцкий Садовский Ковальский";

// The long tail: stem + middle + suffix gives a few thousand plausible surnames of small frequency.
const char* const kTailStems
    = "Бар Бел Бор Вал Вер Гал Гор Дав Дер Жел Зар Зел Кал Кар Кол Кор Лар Лоп Мал Мар Мор Нар Пал Пер Пол Рад "
      "Ром Сал Сер Сол Тар Тер Тол Хар Хол Чер Шар Шел Щер Яр Бур Вод Глад Дуб Лис Руд Сух Хром";
// The dash stands for no middle at all: tailSurname() turns it into an empty string, so Бел, - and
// ин give Белин, while Бел, ан and ин give Беланин.
const char* const kTailMiddles = "- ан ин ен ат ик уш ыг ох ач ут ищ ег";
// The order counts when two suffixes lead to the same surname, because the first one made is kept.
// With ин ahead of ский, Барач + ин yields Барачин, and the later Барач + ский, which
// tailSurname() also turns into Барачин, is dropped.
const char* const kTailSuffixes = "ов ин ский енко ук";

// A given name with both patronymics written out, because no plain rule of endings gives Львович
// from Лев, or Ильич and Ильинична from Илья.
struct MaleNameSource {
    const char* name;
    const char* patronymicMale;
    const char* patronymicFemale;
    // Relative to the other male names only; nothing here scales the weights to a fixed total.
    double weight;
};

// The literals use ё wherever the word has it. spelling() can turn ё into е but not back, so a
// name entered with е would lose its ё variants.
const MaleNameSource kMaleNames[] = {
    {"Александр", "Александрович", "Александровна", 9.0},
    {"Сергей", "Сергеевич", "Сергеевна", 8.0},
    {"Владимир", "Владимирович", "Владимировна", 7.0},
    {"Андрей", "Андреевич", "Андреевна", 6.5},
    {"Алексей", "Алексеевич", "Алексеевна", 6.0},
    {"Дмитрий", "Дмитриевич", "Дмитриевна", 6.0},
    {"Николай", "Николаевич", "Николаевна", 5.5},
    {"Михаил", "Михайлович", "Михайловна", 5.0},
    {"Евгений", "Евгеньевич", "Евгеньевна", 4.5},
    {"Юрий", "Юрьевич", "Юрьевна", 4.5},
    {"Иван", "Иванович", "Ивановна", 4.5},
    {"Виктор", "Викторович", "Викторовна", 4.5},
    {"Игорь", "Игоревич", "Игоревна", 4.0},
    {"Олег", "Олегович", "Олеговна", 3.5},
    {"Павел", "Павлович", "Павловна", 3.0},
    {"Анатолий", "Анатольевич", "Анатольевна", 3.0},
    {"Валерий", "Валерьевич", "Валерьевна", 2.5},
    {"Василий", "Васильевич", "Васильевна", 3.0},
    {"Геннадий", "Геннадьевич", "Геннадьевна", 2.0},
    {"Константин", "Константинович", "Константиновна", 2.0},
    {"Максим", "Максимович", "Максимовна", 2.5},
    {"Роман", "Романович", "Романовна", 2.0},
    {"Артём", "Артёмович", "Артёмовна", 2.0},
    {"Денис", "Денисович", "Денисовна", 2.0},
    {"Виталий", "Витальевич", "Витальевна", 1.8},
    {"Вячеслав", "Вячеславович", "Вячеславовна", 1.8},
    {"Станислав", "Станиславович", "Станиславовна", 1.2},
    {"Владислав", "Владиславович", "Владиславовна", 1.2},
    {"Леонид", "Леонидович", "Леонидовна", 1.5},
    {"Борис", "Борисович", "Борисовна", 1.5},
    {"Пётр", "Петрович", "Петровна", 2.0},
    {"Григорий", "Григорьевич", "Григорьевна", 1.2},
    {"Фёдор", "Фёдорович", "Фёдоровна", 1.2},
    {"Степан", "Степанович", "Степановна", 1.0},
    {"Илья", "Ильич", "Ильинична", 1.5},
    {"Никита", "Никитич", "Никитична", 1.2},
    {"Кирилл", "Кириллович", "Кирилловна", 1.2},
    {"Егор", "Егорович", "Егоровна", 1.0},
    {"Антон", "Антонович", "Антоновна", 1.5},
    {"Руслан", "Русланович", "Руслановна", 1.0},
    {"Вадим", "Вадимович", "Вадимовна", 1.0},
    {"Георгий", "Георгиевич", "Георгиевна", 0.8},
    {"Аркадий", "Аркадьевич", "Аркадьевна", 0.5},
    {"Лев", "Львович", "Львовна", 0.5},
    {"Семён", "Семёнович", "Семёновна", 0.7},
    {"Яков", "Яковлевич", "Яковлевна", 0.4},
    {"Эдуард", "Эдуардович", "Эдуардовна", 0.6},
    {"Ярослав", "Ярославович", "Ярославовна", 0.5},
    {"Матвей", "Матвеевич", "Матвеевна", 0.4},
    {"Тимофей", "Тимофеевич", "Тимофеевна", 0.4},
    {"Кузьма", "Кузьмич", "Кузьминична", 0.1},
    {"Фома", "Фомич", "Фоминична", 0.05},
};

// Female given names with weights.
const char* const kFemaleNames
    = "Елена:9 Ольга:8 Наталья:8 Татьяна:7.5 Ирина:7 Светлана:6 Анна:5.5 Мария:4.5 Екатерина:4.5 Галина:4 "
      "Людмила:4 Надежда:3.5 Валентина:3.5 Марина:3.5 Юлия:3.5 Нина:3 Любовь:2.5 Вера:2 Евгения:1.5 "
      "Александра:1.5 Лариса:2 Тамара:2 Оксана:2 Анастасия:2.5 Дарья:1.5 Ксения:1.2 Зоя:0.8 Алла:1 Раиса:1 "
      "Лидия:1.2 Полина:0.8 Виктория:1.5 Алёна:1.2 Кристина:1 Софья:0.6 Вероника:0.6 Жанна:0.5 Инна:0.6 "
      "Зинаида:0.6 Клавдия:0.3 Антонина:0.8 Маргарита:0.6 Диана:0.4 Яна:0.5 Олеся:0.5 Ангелина:0.3 Фаина:0.1";

// Streets whose name is a noun in the genitive: they go with any street type.
const char* const kNounStreets
    = "Ленина|Мира|Гагарина|Пушкина|Лермонтова|Чехова|Горького|Калинина|Кирова|Карла Маркса|Фрунзе|"
      "Дзержинского|Свердлова|Островского|Шевченко|Победы|Дружбы|Строителей|Энтузиастов|Металлургов|"
      "Космонавтов|Муравьёва-Амурского|Серышева|Тургенева|Гоголя|Некрасова|Толстого|Крылова|Маяковского|"
      "Есенина|Блюхера|Лазо|Шолохова|Жуковского|Ломоносова|Менделеева|Павлова|Мичурина|Циолковского|Королёва|"
      "Титова|Терешковой|Гончарова|Суворова|Кутузова|Нахимова|Ушакова|Чапаева|Щорса|Котовского|Будённого|"
      "Ворошилова|Орджоникидзе|Кубяка|Запарина|Шеронова|Дикопольцева|Панфиловцев|Героев|Юности|Труда|"
      "Октября|Революции|Декабристов|Связистов|Геологов|Нефтяников|Энергетиков|Авиаторов|Моряков|"
      "Пионеров|Матросова|Краснодонцев|Ватутина|Жданова|Фурманова|Постышева|Льва Толстого|Ким Ю Чена|"
      "Калараша|Истомина|Волочаевской битвы|Тимирязева|Володарского|Урицкого|Шмидта|Бонивура|Демьяна Бедного";

// Streets named by a feminine adjective (улица).
const char* const kFeminineStreets
    = "Советская|Комсомольская|Пионерская|Лесная|Школьная|Садовая|Набережная|Молодёжная|Центральная|"
      "Заводская|Октябрьская|Юбилейная|Северная|Южная|Восточная|Западная|Амурская|Хабаровская|Партизанская|"
      "Культурная|Вокзальная|Железнодорожная|Почтовая|Полевая|Луговая|Речная|Озёрная|Берёзовая|Кедровая|"
      "Сосновая|Зелёная|Солнечная|Весенняя|Трудовая|Интернациональная|Первомайская|Рабочая|Колхозная|"
      "Совхозная|Новая|Таёжная|Уссурийская|Краснофлотская|Тихоокеанская|Волочаевская|Ленинградская|"
      "Московская|Киевская|Карьерная|Больничная|Гаражная|Промышленная|Театральная|Спортивная|Студенческая|"
      "Светлая|Цветочная|Рябиновая|Черёмуховая|Кленовая|Дачная|Клубная|Строительная|Горная|Нагорная|"
      "Ключевая|Пограничная|Флотская|Портовая|Запарина|Шкотова|Яшина|Большая|Малая";

// Streets named by a masculine adjective (переулок, проезд, проспект, бульвар ...).
const char* const kMasculineStreets
    = "Школьный|Садовый|Лесной|Почтовый|Речной|Северный|Южный|Заводской|Полевой|Луговой|Зелёный|Тихий|"
      "Кривой|Весёлый|Светлый|Озёрный|Амурский|Уссурийский|Краснореченский|Больничный|Гаражный|Дачный|"
      "Ключевой|Кедровый|Малый|Трамвайный|Водный|Рабочий|Молодёжный|Советский|Октябрьский|Комсомольский|"
      "Пионерский|Новый|Строительный|Портовый|Пограничный|Казачий|Батарейный|Тупиковый";

// The raw form of a Settlement; the capitals are added when the vocabulary is built.
struct SettlementSource {
    const char* name;
    SettlementKind kind;
    // Text, not a number, and not a key: many villages share 42154, so a code does not identify
    // one settlement.
    const char* areaCode;
    // The weights in kSettlements add up to 76.8, not 100. Drawn in proportion, Хабаровск with 36
    // therefore gets about 47% of the listings, not 36%.
    double weight;
};

// One region. Among them the names the settlement shortcuts expand to or cut to: КОМ..., ОСИ..., АМурск,
// АМГунь, and a few written with a three-character prefix (п. Комсомольский) that the enterprise window's
// ___КОМ pattern finds.
const SettlementSource kSettlements[] = {
    {"Хабаровск", SettlementKind::City, "4212", 36.0},
    {"Комсомольск-на-Амуре", SettlementKind::City, "4217", 16.0},
    {"Амурск", SettlementKind::Town, "42142", 3.5},
    {"Николаевск-на-Амуре", SettlementKind::Town, "42135", 2.0},
    {"Советская Гавань", SettlementKind::Town, "42138", 2.2},
    {"Ванино", SettlementKind::Town, "42137", 1.3},
    {"Бикин", SettlementKind::Town, "42155", 1.4},
    {"Вяземский", SettlementKind::Town, "42153", 1.2},
    {"Чегдомын", SettlementKind::Town, "42149", 1.0},
    {"Солнечный", SettlementKind::Town, "42146", 1.0},
    {"Эльбан", SettlementKind::Town, "42141", 0.9},
    {"Переяславка", SettlementKind::Village, "42154", 1.2},
    {"Хор", SettlementKind::Village, "42154", 0.8},
    {"Корфовский", SettlementKind::Village, "42154", 0.4},
    {"Князе-Волконское", SettlementKind::Village, "42154", 0.6},
    {"Некрасовка", SettlementKind::Village, "42154", 0.6},
    {"Осиновая Речка", SettlementKind::Village, "42154", 0.3},
    {"с. Осиновка", SettlementKind::Village, "42156", 0.15},
    {"Ракитное", SettlementKind::Village, "42154", 0.5},
    {"Тополево", SettlementKind::Village, "42154", 0.5},
    {"Мичуринское", SettlementKind::Village, "42154", 0.4},
    {"Бычиха", SettlementKind::Village, "42154", 0.3},
    {"Казакевичево", SettlementKind::Village, "42154", 0.2},
    {"Лазо", SettlementKind::Village, "42154", 0.3},
    {"Мухен", SettlementKind::Village, "42154", 0.2},
    {"Сукпай", SettlementKind::Village, "42154", 0.1},
    {"Обор", SettlementKind::Village, "42154", 0.2},
    {"Троицкое", SettlementKind::Village, "42156", 0.8},
    {"Селихино", SettlementKind::Village, "42172", 0.3},
    {"Литовко", SettlementKind::Village, "42157", 0.2},
    {"Берёзовый", SettlementKind::Village, "42146", 0.3},
    {"Хурмули", SettlementKind::Village, "42146", 0.1},
    {"Эворон", SettlementKind::Village, "42146", 0.1},
    {"Горин", SettlementKind::Village, "42146", 0.1},
    {"Амгунь", SettlementKind::Village, "42149", 0.15},
    {"Тугур", SettlementKind::Village, "42143", 0.05},
    {"Аян", SettlementKind::Village, "42147", 0.1},
    {"Охотск", SettlementKind::Village, "42141", 0.3},
    {"Богородское", SettlementKind::Village, "42151", 0.2},
    {"Комсомольский", SettlementKind::Village, "42172", 0.2},
    {"п. Комсомольский", SettlementKind::Village, "42172", 0.15},
    {"Полины Осипенко", SettlementKind::Village, "42144", 0.2},
    {"Циммермановка", SettlementKind::Village, "42151", 0.1},
    {"Многовершинный", SettlementKind::Village, "42135", 0.2},
};

// Whole names, each used once with every entry of kDecorations.
const char* const kCompanyWords
    = "Восток|Тайга|Кедр|Север|Уссури|Полюс|Меридиан|Вектор|Альянс|Гранит|Алмаз|Рубин|Сапфир|Янтарь|Лотос|"
      "Ромашка|Василёк|Берёзка|Радуга|Заря|Рассвет|Восход|Маяк|Парус|Фрегат|Бриз|Волна|Прибой|Океан|Нерпа|"
      "Сокол|Орёл|Беркут|Феникс|Гелиос|Титан|Атлант|Олимп|Престиж|Элита|Стандарт|Прогресс|Импульс|Ресурс|"
      "Капитал|Инвест|Технолайн|Телеком|Энергия|Сфера|Квант|Спектр|Континент|Регион|Перспектива|Гарант|"
      "Партнёр|Союз|Лидер|Магистраль|Транзит|Монолит|Фундамент|Вертикаль|Горизонт|Кристалл|Уют|Амур|Хехцир";
// Heads are capitalised and tails are not, since the two are joined with nothing between them:
// Амур + снаб is Амурснаб.
const char* const kCompoundHeads
    = "Амур Даль Хабар Сиб Вост Сев Тех Строй Агро Авто Энерго Пром Тепло Электро Газ Лес Рыб Торг Мед Фарм";
const char* const kCompoundTails
    = "снаб строй сервис торг транс монтаж ресурс пром комплект маркет трейд лес инвест проект тех";
// The leading separator is deliberate data: split() returns an empty first entry for it, which
// keeps the undecorated name in the list. Each other entry brings its own hyphen or space, so Кедр
// becomes Кедр, Кедр-Плюс, Кедр ДВ and so on.
const char* const kDecorations = "|-Плюс| ДВ|-2|-М| и К|-Восток|-Центр";

// Split on | because some names, such as Детский мир, contain a space.
const char* const kShopNames
    = "Продукты|Светлана|Универсам|Гастроном|Хозтовары|Стройматериалы|Автозапчасти|Книги|Цветы|Мебель|"
      "Одежда|Обувь|Детский мир|Спорттовары|Оптика|Ткани|Рыболов|Охотник|Электротовары|Компьютеры|Пятёрочка|"
      "Самбери|Реал|Три кота|Магнит|Копейка|Колос|Хлеб|Молоко|Овощи-фрукты";

// Cuts text at each separator and keeps empty parts: "|a" gives an empty string and "a", and an
// empty text gives one empty string. The separator has to be an ASCII character; such a byte
// cannot occur inside a multi-byte UTF-8 letter, so words are not cut in the middle.
std::vector<std::string> split(const char* text, char separator)
{
    std::vector<std::string> out;
    std::string current;
    for (const char* p = text;; ++p) {
        // The terminating NUL is handled like a separator, so the last word is stored before the
        // loop ends.
        if (*p == separator || *p == '\0') {
            out.push_back(current);
            current.clear();
            if (*p == '\0')
                break;
        } else {
            current += *p;
        }
    }
    return out;
}

// Goes through QString because a Cyrillic letter takes two bytes in UTF-8, and a byte-wise toupper
// would not change its case.
std::string upper(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper().toUtf8().toStdString();
}

// Replaces small ё (U+0451) with е and capital Ё (U+0401) with Е, so it works on both the plain
// and the upper-case spelling. Text without either letter comes back unchanged.
std::string withoutYo(const std::string& text)
{
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.replace(QChar(0x0451), QChar(0x0435)).replace(QChar(0x0401), QChar(0x0415));
    return s.toUtf8().toStdString();
}

// Takes the first character after decoding; the first byte of the UTF-8 text would be only half of
// a Cyrillic letter. An empty text gives an empty result.
std::string firstLetter(const std::string& text)
{
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return s.left(1).toUtf8().toStdString();
}

// Fills every variant from one word, which should be given with its ё. Ёлкин gives ЁЛКИН, Елкин,
// ЕЛКИН and the initial "Ё."; the initials have no е variant.
Spelling spelling(const std::string& word)
{
    Spelling s;
    s.plain = word;
    s.upper = upper(word);
    s.plainE = withoutYo(word);
    // Derived from s.upper, so that has to be set first; the same goes for s.initial before
    // s.upperInitial.
    s.upperE = withoutYo(s.upper);
    s.initial = firstLetter(word) + ".";
    s.upperInitial = upper(s.initial);
    return s;
}

// Compares bytes, which is exact for UTF-8: a tail of whole letters cannot match starting from the
// middle of another letter. A text shorter than the tail gives false.
bool endsWith(const std::string& text, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The woman's form: Иванов → Иванова, Ильин → Ильина, Высоцкий → Высоцкая; Шевченко, Ким, Черных stay.
std::string femaleSurname(const std::string& male)
{
    // Also covers the tail names to which tailSurname() gives -ев or -ин: Барушев becomes
    // Барушева, Барачин becomes Барачина.
    if (endsWith(male, "ов") || endsWith(male, "ев") || endsWith(male, "ёв") || endsWith(male, "ин")
        || endsWith(male, "ын"))
        return male + "а";
    // strlen counts the four bytes of the two letters ий, the unit substr works in; a literal 2
    // would remove only й.
    if (endsWith(male, "ский") || endsWith(male, "цкий"))
        return male.substr(0, male.size() - std::strlen("ий")) + "ая";
    // Among the tail names, those in -енко and -ук end up here, so their male and female spellings
    // are equal.
    return male;
}

// Stems ending in a hissing consonant or ц take -ев rather than -ов.
std::string tailSurname(const std::string& stem, const std::string& middle, const std::string& suffix)
{
    // The base decides the ending, not the stem: Бар alone takes -ов (Баров), but with the middle
    // уш the base Баруш takes -ев (Барушев).
    const std::string base = stem + (middle == "-" ? std::string() : middle);
    if (suffix == "ов"
        && (endsWith(base, "ж") || endsWith(base, "ш") || endsWith(base, "ч") || endsWith(base, "щ")
            || endsWith(base, "ц")))
        return base + "ев";
    // After ч, щ, ж or ш the suffix ский is replaced by ин. The result equals what the suffix ин
    // gives for the same base, so the caller has to filter duplicates.
    if (suffix == "ский" && (endsWith(base, "ч") || endsWith(base, "щ") || endsWith(base, "ж") || endsWith(base, "ш")))
        return base + "ин";
    return base + suffix;
}

// Stores one street of one type in four ways of writing it, in the order given beside
// Street::forms. For "ул." and Ленина these are "ул. Ленина", "ул.Ленина", "УЛ. ЛЕНИНА" and
// "Ленина ул."; the capitals cover the type as well as the name.
void addStreet(std::vector<Street>& streets, const std::string& type, const std::string& name, double weight)
{
    Street street;
    street.forms[0] = type + " " + name;
    street.forms[1] = type + name;
    street.forms[2] = upper(street.forms[0]);
    street.forms[3] = name + " " + type;
    street.weight = weight;
    streets.push_back(street);
}

} // namespace

// Uses no random numbers and keeps nothing between calls: each call builds the same lists in the
// same order with the same weights. Choosing words by weight is left to the caller.
DemoVocabulary buildDemoVocabulary()
{
    DemoVocabulary v;

    // Surnames: the common ones by a Zipf law (Иванов about 2% of listings, the head about 60%), the tail
    // sharing the rest.
    const std::vector<std::string> common = split(kCommonSurnames, ' ');
    // Male surnames already taken. The common ones go in first, so a tail name that repeats one of
    // them is skipped and the common entry keeps its larger weight. The common list itself is not
    // filtered; a word entered there twice would be added twice.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < common.size(); ++i) {
        seen.insert(common[i]);
        v.surnames.push_back(
            Surname {spelling(common[i]), spelling(femaleSurname(common[i])), 45.0 / (double(i) + 8.0)});
    }
    // Counts only the tail names kept, and drives their weights. Index 0 gives 0.15; index 1 gives
    // 7919 % 97 = 62 and so 0.15 / 7.2, about 0.021; the largest remainder, 96, gives about 0.014.
    // As 97 is prime and does not divide 7919, 97 names in a row all get different remainders,
    // which spreads the weights among names with the same stem.
    std::size_t tailIndex = 0;
    // 48 stems, 13 middles and 5 suffixes give 3120 combinations, the upper limit for the tail
    // before duplicates are dropped.
    for (const std::string& stem : split(kTailStems, ' ')) {
        for (const std::string& middle : split(kTailMiddles, ' ')) {
            for (const std::string& suffix : split(kTailSuffixes, ' ')) {
                const std::string male = tailSurname(stem, middle, suffix);
                // Rejects both repeats of the common list (Бел + ов is Белов) and repeats within
                // the tail (Барачин by two suffixes). insert() tests and records in one step.
                if (!seen.insert(male).second)
                    continue;
                // Milder than the head, but not flat: some tail names are ten times as common as others.
                const double weight = 0.15 / (1.0 + double((tailIndex * 7919) % 97) / 10.0);
                v.surnames.push_back(Surname {spelling(male), spelling(femaleSurname(male)), weight});
                ++tailIndex;
            }
        }
    }

    // The name and both patronymics each get the full set of spellings, so a listing can use any
    // of them in capitals, with е or as an initial.
    for (const MaleNameSource& source : kMaleNames) {
        v.maleNames.push_back(MaleName {
            spelling(source.name), spelling(source.patronymicMale), spelling(source.patronymicFemale), source.weight});
    }
    for (const std::string& entry : split(kFemaleNames, ' ')) {
        const std::size_t colon = entry.find(':');
        // Елена:9 splits into the name and the weight 9. Every entry needs its colon: without one,
        // find() returns npos, colon + 1 wraps to 0, and stod gets the whole word and throws.
        v.femaleNames.push_back(FemaleName {spelling(entry.substr(0, colon)), std::stod(entry.substr(colon + 1))});
    }

    // Streets: every name as улица, some nouns also as проспект, площадь ..., masculine adjectives as переулок
    // and one more type. Popular names (Ленина, Мира, Советская) come first and weigh most.
    const char* const nounTypes[] = {"пер.", "пр-т", "пл.", "б-р", "ш."};
    // The 4 in i % 4 below, like the 5 used with nounTypes, is the length of the array; a change
    // to either list has to change its number too, or entries go unused or are read past the end.
    const char* const masculineTypes[] = {"проезд", "пр-т", "б-р", "туп."};
    std::size_t rank = 0;
    // Each call moves on to the next rank, so the order of the addStreet calls sets the weights:
    // the first street gets 1/6, the second 1/7, the third 1/8. Call it exactly once per street; a
    // street inserted early lowers all that follow.
    const auto weight = [&rank]() { return 1.0 / (double(rank++) + 6.0); };
    const std::vector<std::string> nouns = split(kNounStreets, '|');
    const std::vector<std::string> feminine = split(kFeminineStreets, '|');
    const std::vector<std::string> masculine = split(kMasculineStreets, '|');
    // Takes nouns and feminine adjectives in turn, so both lists share the top ranks: Ленина,
    // Советская, Мира, Комсомольская. The loop runs to the longer list, and the size checks let
    // the shorter one run out.
    for (std::size_t i = 0; i < std::max(nouns.size(), feminine.size()); ++i) {
        if (i < nouns.size())
            addStreet(v.streets, "ул.", nouns[i], weight());
        if (i < feminine.size())
            addStreet(v.streets, "ул.", feminine[i], weight());
    }
    // Every second noun gets a second street of another type, with the types taken in turn: Ленина
    // (0) пер., Гагарина (2) пр-т, Лермонтова (4) пл., Горького (6) б-р, Кирова (8) ш., and Фрунзе
    // (10) пер. again. Coming after all the улица entries, they weigh less than any of those.
    for (std::size_t i = 0; i < nouns.size(); i += 2)
        addStreet(v.streets, nounTypes[(i / 2) % 5], nouns[i], weight());
    for (std::size_t i = 0; i < masculine.size(); ++i) {
        // Added before its second type, so "пер. Школьный" weighs slightly more than "проезд
        // Школьный".
        addStreet(v.streets, "пер.", masculine[i], weight());
        addStreet(v.streets, masculineTypes[i % 4], masculine[i], weight());
    }
    // Added last and so the lightest. Some names occur as streets too: "мкр. Северный" stands
    // beside "пер. Северный", told apart by the type.
    for (const char* district : {"Солнечный", "Северный", "Южный", "Берёзовка", "Красная речка", "Большой аэродром",
             "Дземги", "Таёжный", "Парковый", "Ленинградский"}) {
        addStreet(v.streets, "мкр.", district, weight());
    }

    for (const SettlementSource& source : kSettlements) {
        // Settlements get only the plain and the upper-case form, both with ё kept: Берёзовый and
        // БЕРЁЗОВЫЙ.
        v.settlements.push_back(
            Settlement {source.name, upper(source.name), source.kind, source.areaCode, source.weight});
    }

    // Each entry is a kind, its weight and the departments it can list. The weights add up to 89,
    // so Company with 40 makes up about 45% when drawn in proportion.
    v.organisations = {
        {OrganisationKind::Company, 40,
            {"приёмная", "бухгалтерия", "отдел кадров", "директор", "секретарь", "диспетчерская", "отдел продаж",
                "склад", "охрана", "факс", "главный инженер", "юрист", "отдел снабжения", "касса", "канцелярия"}},
        {OrganisationKind::Sole, 8, {"магазин", "склад", "офис", "мастерская"}},
        {OrganisationKind::School, 6,
            {"приёмная", "директор", "учительская", "завуч", "бухгалтерия", "вахта", "медкабинет", "столовая"}},
        {OrganisationKind::Kindergarten, 6, {"заведующая", "методист", "бухгалтерия", "медсестра", "вахта"}},
        {OrganisationKind::Hospital, 3,
            {"регистратура", "приёмный покой", "главный врач", "справочная", "хирургия", "терапия",
                "родильное отделение", "лаборатория", "бухгалтерия", "отдел кадров"}},
        {OrganisationKind::Clinic, 3, {"регистратура", "главный врач", "вызов врача на дом", "справочная"}},
        {OrganisationKind::Pharmacy, 5, {"справочная", "заведующая", "рецептурный отдел"}},
        {OrganisationKind::PostOffice, 3, {"начальник", "операционный зал", "доставка"}},
        {OrganisationKind::Shop, 14, {"администратор", "касса", "склад", "директор"}},
        {OrganisationKind::Administration, 1,
            {"приёмная", "глава", "общий отдел", "отдел ЖКХ", "архив", "ЗАГС", "бухгалтерия", "отдел кадров",
                "юридический отдел", "дежурный"}},
    };
    v.legalForms = {"ООО", "ОАО", "ЗАО", "АО", "ПАО", "МУП", "ТСЖ"};
    // Matched to legalForms by position, so both lists must keep the same length and order. The
    // sum is 95, which gives ООО about 63%.
    v.legalFormWeights = {60, 8, 8, 8, 3, 5, 3};

    const std::vector<std::string> decorations = split(kDecorations, '|');
    // Every word with every decoration: 69 words and 8 decorations, the empty one included, give
    // 552 names.
    for (const std::string& word : split(kCompanyWords, '|')) {
        for (const std::string& decoration : decorations)
            v.companyNames.push_back(word + decoration);
    }
    // 20 heads and 15 tails make 300 compounds, and the 8 decorations turn them into 2400 names,
    // so compounds outnumber the whole-word names by more than four to one. Company names carry no
    // weights.
    for (const std::string& head : split(kCompoundHeads, ' ')) {
        for (const std::string& tail : split(kCompoundTails, ' ')) {
            for (const std::string& decoration : decorations)
                v.companyNames.push_back(head + tail + decoration);
        }
    }
    v.shopNames = split(kShopNames, '|');
    return v;
}

} // namespace dirdesk::tooling
