-- The demo database: regions, their cities and the cities' streets, and a register of a
-- million utility payments made up from them. scripts/demo builds it with the sqlite3 shell:
--     sqlite3 -bail demo.db < samples/demo.sql
-- in a few seconds and one transaction. The description file reaches it through the SQLite
-- ODBC driver (section [DemoDB] of samples/Vindra.ini).
--
-- Region codes are the vehicle-registration codes; populations and founding years are
-- rounded. Streets, houses, payers and amounts are made up by arithmetic on the row numbers,
-- so every build holds the same rows, except for the payment dates: they fall in the 365 days
-- that end on the day of the build, so that the description file's ":DATE-7" default finds
-- the last week's payments.
--
-- Texts are UTF-8; the plug-in sees them in code page 1251 through the driver. The NAME_UP
-- columns hold the names in capitals with Ё written as Е, since SQLite's upper() folds Latin
-- letters only and the search fields send their text in capitals; payers are written that way
-- in the first place, as payment registers keep them. Dates are ISO texts in DATE columns,
-- which the driver reports as dates. Text columns are VARCHAR: the driver reports TEXT as a
-- long (memo) column.

PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
BEGIN;

CREATE TABLE REGIONS (
  CODE INTEGER PRIMARY KEY,         -- vehicle-registration code of the region
  NAME VARCHAR(60) NOT NULL,
  NAME_UP VARCHAR(60) NOT NULL,
  CENTER VARCHAR(40) NOT NULL,      -- administrative centre
  DISTRICT VARCHAR(30) NOT NULL,    -- federal district
  POST_PREFIX INTEGER NOT NULL      -- first three digits of the region's postcodes
);

CREATE TABLE CITIES (
  CODE INTEGER PRIMARY KEY,         -- region code * 100 + number of the city in its region
  REGION_CODE INTEGER NOT NULL REFERENCES REGIONS (CODE),
  NAME VARCHAR(40) NOT NULL,
  NAME_UP VARCHAR(40) NOT NULL,
  POPULATION INTEGER NOT NULL,
  FOUNDED INTEGER NOT NULL          -- year of the first mention
);
CREATE INDEX CITIES_REGION ON CITIES (REGION_CODE);

CREATE TABLE STREETS (
  CODE INTEGER PRIMARY KEY,         -- city code * 100 + number of the street in its city
  CITY_CODE INTEGER NOT NULL REFERENCES CITIES (CODE),
  KIND VARCHAR(12) NOT NULL,        -- улица, проспект, переулок, ...
  NAME VARCHAR(40) NOT NULL,
  NAME_UP VARCHAR(40) NOT NULL,
  POSTCODE VARCHAR(6) NOT NULL,
  HOUSES INTEGER NOT NULL
);
CREATE INDEX STREETS_CITY ON STREETS (CITY_CODE);

CREATE TABLE SERVICES (
  CODE INTEGER PRIMARY KEY,
  NAME VARCHAR(40) NOT NULL,
  MEAN_AMOUNT NUMERIC(12,2) NOT NULL  -- a typical monthly payment, roubles
);

-- The large table: no index beyond its key, so a search by payer or date reads all of it.
CREATE TABLE PAYMENTS (
  ID INTEGER PRIMARY KEY,
  ACCOUNT VARCHAR(12) NOT NULL,     -- personal account: street code, house, flat (000 for a house)
  PAYER VARCHAR(60) NOT NULL,       -- surname and initials, in capitals
  STREET_CODE INTEGER NOT NULL REFERENCES STREETS (CODE),
  HOUSE INTEGER NOT NULL,
  FLAT INTEGER,                     -- empty for a private house
  SERVICE_CODE INTEGER NOT NULL REFERENCES SERVICES (CODE),
  PAID_ON DATE NOT NULL,
  AMOUNT NUMERIC(12,2) NOT NULL
);

INSERT INTO REGIONS (CODE, NAME, NAME_UP, CENTER, DISTRICT, POST_PREFIX) VALUES
  (16, 'Республика Татарстан', 'РЕСПУБЛИКА ТАТАРСТАН', 'Казань', 'Приволжский', 420),
  (23, 'Краснодарский край', 'КРАСНОДАРСКИЙ КРАЙ', 'Краснодар', 'Южный', 350),
  (25, 'Приморский край', 'ПРИМОРСКИЙ КРАЙ', 'Владивосток', 'Дальневосточный', 690),
  (36, 'Воронежская область', 'ВОРОНЕЖСКАЯ ОБЛАСТЬ', 'Воронеж', 'Центральный', 394),
  (39, 'Калининградская область', 'КАЛИНИНГРАДСКАЯ ОБЛАСТЬ', 'Калининград', 'Северо-Западный', 236),
  (47, 'Ленинградская область', 'ЛЕНИНГРАДСКАЯ ОБЛАСТЬ', 'Гатчина', 'Северо-Западный', 188),
  (50, 'Московская область', 'МОСКОВСКАЯ ОБЛАСТЬ', 'Красногорск', 'Центральный', 141),
  (52, 'Нижегородская область', 'НИЖЕГОРОДСКАЯ ОБЛАСТЬ', 'Нижний Новгород', 'Приволжский', 603),
  (54, 'Новосибирская область', 'НОВОСИБИРСКАЯ ОБЛАСТЬ', 'Новосибирск', 'Сибирский', 630),
  (61, 'Ростовская область', 'РОСТОВСКАЯ ОБЛАСТЬ', 'Ростов-на-Дону', 'Южный', 344),
  (63, 'Самарская область', 'САМАРСКАЯ ОБЛАСТЬ', 'Самара', 'Приволжский', 443),
  (66, 'Свердловская область', 'СВЕРДЛОВСКАЯ ОБЛАСТЬ', 'Екатеринбург', 'Уральский', 620),
  (74, 'Челябинская область', 'ЧЕЛЯБИНСКАЯ ОБЛАСТЬ', 'Челябинск', 'Уральский', 454),
  (76, 'Ярославская область', 'ЯРОСЛАВСКАЯ ОБЛАСТЬ', 'Ярославль', 'Центральный', 150);

INSERT INTO CITIES (CODE, REGION_CODE, NAME, NAME_UP, POPULATION, FOUNDED) VALUES
  (1601, 16, 'Казань', 'КАЗАНЬ', 1310000, 1005),
  (1602, 16, 'Набережные Челны', 'НАБЕРЕЖНЫЕ ЧЕЛНЫ', 548000, 1626),
  (1603, 16, 'Нижнекамск', 'НИЖНЕКАМСК', 240000, 1961),
  (1604, 16, 'Альметьевск', 'АЛЬМЕТЬЕВСК', 160000, 1953),
  (1605, 16, 'Елабуга', 'ЕЛАБУГА', 74000, 1780),
  (2301, 23, 'Краснодар', 'КРАСНОДАР', 1100000, 1793),
  (2302, 23, 'Сочи', 'СОЧИ', 446000, 1838),
  (2303, 23, 'Новороссийск', 'НОВОРОССИЙСК', 275000, 1838),
  (2304, 23, 'Армавир', 'АРМАВИР', 185000, 1839),
  (2305, 23, 'Анапа', 'АНАПА', 90000, 1781),
  (2306, 23, 'Геленджик', 'ГЕЛЕНДЖИК', 78000, 1831),
  (2501, 25, 'Владивосток', 'ВЛАДИВОСТОК', 600000, 1860),
  (2502, 25, 'Уссурийск', 'УССУРИЙСК', 175000, 1866),
  (2503, 25, 'Находка', 'НАХОДКА', 140000, 1864),
  (2504, 25, 'Артём', 'АРТЕМ', 110000, 1924),
  (2505, 25, 'Арсеньев', 'АРСЕНЬЕВ', 50000, 1902),
  (3601, 36, 'Воронеж', 'ВОРОНЕЖ', 1050000, 1586),
  (3602, 36, 'Борисоглебск', 'БОРИСОГЛЕБСК', 60000, 1698),
  (3603, 36, 'Россошь', 'РОССОШЬ', 62000, 1650),
  (3604, 36, 'Лиски', 'ЛИСКИ', 54000, 1571),
  (3605, 36, 'Острогожск', 'ОСТРОГОЖСК', 33000, 1652),
  (3901, 39, 'Калининград', 'КАЛИНИНГРАД', 490000, 1255),
  (3902, 39, 'Советск', 'СОВЕТСК', 40000, 1288),
  (3903, 39, 'Черняховск', 'ЧЕРНЯХОВСК', 36000, 1336),
  (3904, 39, 'Балтийск', 'БАЛТИЙСК', 33000, 1626),
  (3905, 39, 'Зеленоградск', 'ЗЕЛЕНОГРАДСК', 17000, 1252),
  (4701, 47, 'Гатчина', 'ГАТЧИНА', 92000, 1499),
  (4702, 47, 'Выборг', 'ВЫБОРГ', 72000, 1293),
  (4703, 47, 'Всеволожск', 'ВСЕВОЛОЖСК', 80000, 1892),
  (4704, 47, 'Тихвин', 'ТИХВИН', 56000, 1383),
  (4705, 47, 'Кириши', 'КИРИШИ', 51000, 1693),
  (5001, 50, 'Балашиха', 'БАЛАШИХА', 520000, 1830),
  (5002, 50, 'Подольск', 'ПОДОЛЬСК', 310000, 1781),
  (5003, 50, 'Химки', 'ХИМКИ', 260000, 1850),
  (5004, 50, 'Мытищи', 'МЫТИЩИ', 235000, 1460),
  (5005, 50, 'Коломна', 'КОЛОМНА', 140000, 1177),
  (5006, 50, 'Серпухов', 'СЕРПУХОВ', 125000, 1339),
  (5201, 52, 'Нижний Новгород', 'НИЖНИЙ НОВГОРОД', 1220000, 1221),
  (5202, 52, 'Дзержинск', 'ДЗЕРЖИНСК', 225000, 1930),
  (5203, 52, 'Арзамас', 'АРЗАМАС', 100000, 1578),
  (5204, 52, 'Саров', 'САРОВ', 95000, 1954),
  (5205, 52, 'Бор', 'БОР', 78000, 1938),
  (5401, 54, 'Новосибирск', 'НОВОСИБИРСК', 1630000, 1893),
  (5402, 54, 'Бердск', 'БЕРДСК', 105000, 1716),
  (5403, 54, 'Искитим', 'ИСКИТИМ', 57000, 1717),
  (5404, 54, 'Куйбышев', 'КУЙБЫШЕВ', 43000, 1722),
  (5405, 54, 'Обь', 'ОБЬ', 30000, 1934),
  (6101, 61, 'Ростов-на-Дону', 'РОСТОВ-НА-ДОНУ', 1140000, 1749),
  (6102, 61, 'Таганрог', 'ТАГАНРОГ', 245000, 1698),
  (6103, 61, 'Шахты', 'ШАХТЫ', 225000, 1805),
  (6104, 61, 'Волгодонск', 'ВОЛГОДОНСК', 170000, 1950),
  (6105, 61, 'Новочеркасск', 'НОВОЧЕРКАССК', 165000, 1805),
  (6301, 63, 'Самара', 'САМАРА', 1160000, 1586),
  (6302, 63, 'Тольятти', 'ТОЛЬЯТТИ', 680000, 1737),
  (6303, 63, 'Сызрань', 'СЫЗРАНЬ', 170000, 1683),
  (6304, 63, 'Новокуйбышевск', 'НОВОКУЙБЫШЕВСК', 100000, 1946),
  (6305, 63, 'Чапаевск', 'ЧАПАЕВСК', 70000, 1909),
  (6601, 66, 'Екатеринбург', 'ЕКАТЕРИНБУРГ', 1540000, 1723),
  (6602, 66, 'Нижний Тагил', 'НИЖНИЙ ТАГИЛ', 340000, 1722),
  (6603, 66, 'Каменск-Уральский', 'КАМЕНСК-УРАЛЬСКИЙ', 160000, 1701),
  (6604, 66, 'Первоуральск', 'ПЕРВОУРАЛЬСК', 120000, 1732),
  (6605, 66, 'Серов', 'СЕРОВ', 95000, 1894),
  (7401, 74, 'Челябинск', 'ЧЕЛЯБИНСК', 1180000, 1736),
  (7402, 74, 'Магнитогорск', 'МАГНИТОГОРСК', 410000, 1929),
  (7403, 74, 'Златоуст', 'ЗЛАТОУСТ', 160000, 1754),
  (7404, 74, 'Миасс', 'МИАСС', 150000, 1773),
  (7405, 74, 'Копейск', 'КОПЕЙСК', 150000, 1907),
  (7601, 76, 'Ярославль', 'ЯРОСЛАВЛЬ', 570000, 1010),
  (7602, 76, 'Рыбинск', 'РЫБИНСК', 180000, 1071),
  (7603, 76, 'Переславль-Залесский', 'ПЕРЕСЛАВЛЬ-ЗАЛЕССКИЙ', 37000, 1152),
  (7604, 76, 'Углич', 'УГЛИЧ', 31000, 937),
  (7605, 76, 'Ростов', 'РОСТОВ', 30000, 862);

INSERT INTO SERVICES (CODE, NAME, MEAN_AMOUNT) VALUES
  (1, 'Электроэнергия', 1450.00),
  (2, 'Холодная вода', 620.00),
  (3, 'Горячая вода', 1180.00),
  (4, 'Отопление', 2630.00),
  (5, 'Газ', 410.00),
  (6, 'Вывоз мусора', 290.00),
  (7, 'Капитальный ремонт', 740.00);

-- Street names: the first three are in every city, each city takes ten more of the rest
-- (ten different ones as long as the number of the rest, 45, and the step 7 share no factor).
CREATE TEMP TABLE STREET_NAMES (N INTEGER PRIMARY KEY, KIND VARCHAR(12), NAME VARCHAR(40), NAME_UP VARCHAR(40));
INSERT INTO STREET_NAMES (N, KIND, NAME, NAME_UP) VALUES
  (0, 'улица', 'Ленина', 'ЛЕНИНА'),
  (1, 'улица', 'Мира', 'МИРА'),
  (2, 'улица', 'Советская', 'СОВЕТСКАЯ'),
  (3, 'проспект', 'Победы', 'ПОБЕДЫ'),
  (4, 'улица', 'Гагарина', 'ГАГАРИНА'),
  (5, 'улица', 'Пушкина', 'ПУШКИНА'),
  (6, 'улица', 'Садовая', 'САДОВАЯ'),
  (7, 'улица', 'Лесная', 'ЛЕСНАЯ'),
  (8, 'улица', 'Школьная', 'ШКОЛЬНАЯ'),
  (9, 'улица', 'Молодёжная', 'МОЛОДЕЖНАЯ'),
  (10, 'улица', 'Центральная', 'ЦЕНТРАЛЬНАЯ'),
  (11, 'улица', 'Октябрьская', 'ОКТЯБРЬСКАЯ'),
  (12, 'набережная', 'Речная', 'РЕЧНАЯ'),
  (13, 'улица', 'Кирова', 'КИРОВА'),
  (14, 'улица', 'Московская', 'МОСКОВСКАЯ'),
  (15, 'улица', 'Комсомольская', 'КОМСОМОЛЬСКАЯ'),
  (16, 'улица', 'Первомайская', 'ПЕРВОМАЙСКАЯ'),
  (17, 'улица', 'Горького', 'ГОРЬКОГО'),
  (18, 'улица', 'Чапаева', 'ЧАПАЕВА'),
  (19, 'улица', 'Заводская', 'ЗАВОДСКАЯ'),
  (20, 'проспект', 'Строителей', 'СТРОИТЕЛЕЙ'),
  (21, 'улица', 'Юбилейная', 'ЮБИЛЕЙНАЯ'),
  (22, 'улица', 'Новая', 'НОВАЯ'),
  (23, 'улица', 'Полевая', 'ПОЛЕВАЯ'),
  (24, 'улица', 'Зелёная', 'ЗЕЛЕНАЯ'),
  (25, 'переулок', 'Луговой', 'ЛУГОВОЙ'),
  (26, 'улица', 'Солнечная', 'СОЛНЕЧНАЯ'),
  (27, 'улица', 'Вокзальная', 'ВОКЗАЛЬНАЯ'),
  (28, 'улица', 'Трудовая', 'ТРУДОВАЯ'),
  (29, 'улица', 'Спортивная', 'СПОРТИВНАЯ'),
  (30, 'улица', 'Северная', 'СЕВЕРНАЯ'),
  (31, 'улица', 'Южная', 'ЮЖНАЯ'),
  (32, 'улица', 'Дружбы', 'ДРУЖБЫ'),
  (33, 'улица', 'Маяковского', 'МАЯКОВСКОГО'),
  (34, 'улица', 'Чехова', 'ЧЕХОВА'),
  (35, 'улица', 'Лермонтова', 'ЛЕРМОНТОВА'),
  (36, 'улица', 'Льва Толстого', 'ЛЬВА ТОЛСТОГО'),
  (37, 'улица', 'Фрунзе', 'ФРУНЗЕ'),
  (38, 'улица', 'Калинина', 'КАЛИНИНА'),
  (39, 'улица', 'Свердлова', 'СВЕРДЛОВА'),
  (40, 'улица', 'Карла Маркса', 'КАРЛА МАРКСА'),
  (41, 'улица', 'Дзержинского', 'ДЗЕРЖИНСКОГО'),
  (42, 'улица', 'Куйбышева', 'КУЙБЫШЕВА'),
  (43, 'бульвар', 'Космонавтов', 'КОСМОНАВТОВ'),
  (44, 'улица', 'Суворова', 'СУВОРОВА'),
  (45, 'улица', 'Некрасова', 'НЕКРАСОВА'),
  (46, 'переулок', 'Почтовый', 'ПОЧТОВЫЙ'),
  (47, 'шоссе', 'Московское', 'МОСКОВСКОЕ');

WITH RECURSIVE K(K) AS (SELECT 0 UNION ALL SELECT K + 1 FROM K WHERE K < 12),
  C AS (SELECT CODE, REGION_CODE, row_number() OVER (ORDER BY CODE) - 1 AS I FROM CITIES)
INSERT INTO STREETS (CODE, CITY_CODE, KIND, NAME, NAME_UP, POSTCODE, HOUSES)
SELECT C.CODE * 100 + K.K + 1, C.CODE, SN.KIND, SN.NAME, SN.NAME_UP,
       printf('%03d%03d', R.POST_PREFIX, (C.CODE % 100) * 40 + K.K),
       15 + ((C.CODE * 100 + K.K) * 37) % 110
FROM C CROSS JOIN K
JOIN REGIONS R ON R.CODE = C.REGION_CODE
JOIN STREET_NAMES SN
  ON SN.N = CASE WHEN K.K < 3 THEN K.K
                 ELSE 3 + (C.I * 5 + (K.K - 3) * 7) % ((SELECT count(*) FROM STREET_NAMES) - 3) END;

CREATE TEMP TABLE SURNAMES (N INTEGER PRIMARY KEY, MALE VARCHAR(30), FEMALE VARCHAR(30));
INSERT INTO SURNAMES (N, MALE, FEMALE) VALUES
  (0, 'ИВАНОВ', 'ИВАНОВА'),
  (1, 'СМИРНОВ', 'СМИРНОВА'),
  (2, 'КУЗНЕЦОВ', 'КУЗНЕЦОВА'),
  (3, 'ПОПОВ', 'ПОПОВА'),
  (4, 'ВАСИЛЬЕВ', 'ВАСИЛЬЕВА'),
  (5, 'ПЕТРОВ', 'ПЕТРОВА'),
  (6, 'СОКОЛОВ', 'СОКОЛОВА'),
  (7, 'МИХАЙЛОВ', 'МИХАЙЛОВА'),
  (8, 'НОВИКОВ', 'НОВИКОВА'),
  (9, 'ФЕДОРОВ', 'ФЕДОРОВА'),
  (10, 'МОРОЗОВ', 'МОРОЗОВА'),
  (11, 'ВОЛКОВ', 'ВОЛКОВА'),
  (12, 'АЛЕКСЕЕВ', 'АЛЕКСЕЕВА'),
  (13, 'ЛЕБЕДЕВ', 'ЛЕБЕДЕВА'),
  (14, 'СЕМЕНОВ', 'СЕМЕНОВА'),
  (15, 'ЕГОРОВ', 'ЕГОРОВА'),
  (16, 'ПАВЛОВ', 'ПАВЛОВА'),
  (17, 'КОЗЛОВ', 'КОЗЛОВА'),
  (18, 'СТЕПАНОВ', 'СТЕПАНОВА'),
  (19, 'НИКОЛАЕВ', 'НИКОЛАЕВА'),
  (20, 'ОРЛОВ', 'ОРЛОВА'),
  (21, 'АНДРЕЕВ', 'АНДРЕЕВА'),
  (22, 'МАКАРОВ', 'МАКАРОВА'),
  (23, 'НИКИТИН', 'НИКИТИНА'),
  (24, 'ЗАХАРОВ', 'ЗАХАРОВА'),
  (25, 'ЗАЙЦЕВ', 'ЗАЙЦЕВА'),
  (26, 'СОЛОВЬЕВ', 'СОЛОВЬЕВА'),
  (27, 'БОРИСОВ', 'БОРИСОВА'),
  (28, 'ЯКОВЛЕВ', 'ЯКОВЛЕВА'),
  (29, 'ГРИГОРЬЕВ', 'ГРИГОРЬЕВА'),
  (30, 'РОМАНОВ', 'РОМАНОВА'),
  (31, 'ВОРОБЬЕВ', 'ВОРОБЬЕВА'),
  (32, 'СЕРГЕЕВ', 'СЕРГЕЕВА'),
  (33, 'КУЗЬМИН', 'КУЗЬМИНА'),
  (34, 'ФРОЛОВ', 'ФРОЛОВА'),
  (35, 'АЛЕКСАНДРОВ', 'АЛЕКСАНДРОВА'),
  (36, 'ДМИТРИЕВ', 'ДМИТРИЕВА'),
  (37, 'КОРОЛЕВ', 'КОРОЛЕВА'),
  (38, 'ГУСЕВ', 'ГУСЕВА'),
  (39, 'КИСЕЛЕВ', 'КИСЕЛЕВА'),
  (40, 'ИЛЬИН', 'ИЛЬИНА'),
  (41, 'МАКСИМОВ', 'МАКСИМОВА'),
  (42, 'ПОЛЯКОВ', 'ПОЛЯКОВА'),
  (43, 'СОРОКИН', 'СОРОКИНА'),
  (44, 'ВИНОГРАДОВ', 'ВИНОГРАДОВА'),
  (45, 'КОВАЛЕВ', 'КОВАЛЕВА'),
  (46, 'БЕЛОВ', 'БЕЛОВА'),
  (47, 'МЕДВЕДЕВ', 'МЕДВЕДЕВА'),
  (48, 'АНТОНОВ', 'АНТОНОВА'),
  (49, 'ТАРАСОВ', 'ТАРАСОВА'),
  (50, 'ЖУКОВ', 'ЖУКОВА'),
  (51, 'БАРАНОВ', 'БАРАНОВА'),
  (52, 'ФИЛИППОВ', 'ФИЛИППОВА'),
  (53, 'КОМАРОВ', 'КОМАРОВА'),
  (54, 'ДАВЫДОВ', 'ДАВЫДОВА'),
  (55, 'БЕЛЯЕВ', 'БЕЛЯЕВА'),
  (56, 'ГЕРАСИМОВ', 'ГЕРАСИМОВА'),
  (57, 'БОГДАНОВ', 'БОГДАНОВА'),
  (58, 'ОСИПОВ', 'ОСИПОВА'),
  (59, 'СИДОРОВ', 'СИДОРОВА'),
  (60, 'МАТВЕЕВ', 'МАТВЕЕВА'),
  (61, 'ТИТОВ', 'ТИТОВА'),
  (62, 'МАРКОВ', 'МАРКОВА'),
  (63, 'МИРОНОВ', 'МИРОНОВА'),
  (64, 'КРЫЛОВ', 'КРЫЛОВА'),
  (65, 'КУЛИКОВ', 'КУЛИКОВА'),
  (66, 'КАРПОВ', 'КАРПОВА'),
  (67, 'ВЛАСОВ', 'ВЛАСОВА'),
  (68, 'МЕЛЬНИКОВ', 'МЕЛЬНИКОВА'),
  (69, 'ДЕНИСОВ', 'ДЕНИСОВА'),
  (70, 'ГАВРИЛОВ', 'ГАВРИЛОВА'),
  (71, 'ТИХОНОВ', 'ТИХОНОВА'),
  (72, 'КАЗАКОВ', 'КАЗАКОВА'),
  (73, 'АФАНАСЬЕВ', 'АФАНАСЬЕВА'),
  (74, 'ДАНИЛОВ', 'ДАНИЛОВА'),
  (75, 'САВЕЛЬЕВ', 'САВЕЛЬЕВА'),
  (76, 'ТИМОФЕЕВ', 'ТИМОФЕЕВА'),
  (77, 'ФОМИН', 'ФОМИНА'),
  (78, 'ЧЕРНОВ', 'ЧЕРНОВА'),
  (79, 'АБРАМОВ', 'АБРАМОВА'),
  (80, 'ШЕВЧЕНКО', 'ШЕВЧЕНКО'),
  (81, 'КИМ', 'КИМ'),
  (82, 'ГАРИПОВ', 'ГАРИПОВА'),
  (83, 'ХАБИБУЛЛИН', 'ХАБИБУЛЛИНА');

-- Streets numbered densely from 0, for picking one by arithmetic.
CREATE TEMP TABLE STREET_PICK (N INTEGER PRIMARY KEY, CODE INTEGER, HOUSES INTEGER);
INSERT INTO STREET_PICK SELECT row_number() OVER (ORDER BY CODE) - 1, CODE, HOUSES FROM STREETS;

-- The register: 250,000 accounts (an address and its payer) paying about four times each.
-- Each row draws its account from its number, and HA mixes the account into the address and
-- the payer; HI mixes the row number into the service, the date and the amount.
WITH RECURSIVE
  ROWNUM(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM ROWNUM WHERE I < 1000000),
  MIXED AS (
    SELECT I,
           ((((I * 2654435761) % 4294967296) % 250000) * 2246822519) % 4294967296 AS HA,
           (I * 3266489917) % 4294967296 AS HI
    FROM ROWNUM),
  ADDRESSED AS (
    SELECT M.I, M.HA, M.HI, S.CODE AS STREET_CODE,
           1 + (M.HA / 1000) % S.HOUSES AS HOUSE,
           CASE WHEN (M.HA / 7) % 100 < 15 THEN NULL ELSE 1 + (M.HA / 13) % 180 END AS FLAT
    FROM MIXED M JOIN STREET_PICK S ON S.N = M.HA % (SELECT count(*) FROM STREET_PICK)),
  TODAY(J) AS (SELECT julianday('now', 'localtime', 'start of day'))
INSERT INTO PAYMENTS (ID, ACCOUNT, PAYER, STREET_CODE, HOUSE, FLAT, SERVICE_CODE, PAID_ON, AMOUNT)
SELECT A.I,
       printf('%d%03d%03d', A.STREET_CODE, A.HOUSE, coalesce(A.FLAT, 0)),
       CASE WHEN (A.HA / 3) % 2 = 0 THEN SN.MALE ELSE SN.FEMALE END || ' ' ||
         substr('АБВГДЕИКЛМНОПРСТФЭЮЯ', 1 + (A.HA / 19) % 20, 1) || '. ' ||
         substr('АБВГДЕИКЛМНОПРСТФЮЯ', 1 + (A.HA / 23) % 19, 1) || '.',
       A.STREET_CODE, A.HOUSE, A.FLAT,
       V.CODE,
       date(T.J - (A.HI / 7) % 365),
       round(V.MEAN_AMOUNT * (0.4 + ((A.HI / 11) % 1200) / 1000.0), 2)
FROM ADDRESSED A
JOIN SURNAMES SN ON SN.N = (A.HA / 17) % (SELECT count(*) FROM SURNAMES)
JOIN SERVICES V ON V.CODE = 1 + A.HI % 7
CROSS JOIN TODAY T;

COMMIT;
