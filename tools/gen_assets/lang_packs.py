"""One table per language pack: what a child reads and hears in that language.

Each pack is keyed by its code (the folder assets/lang/<code>/) and holds:

- name: the language's own name, for the notes and docs;
- voice: the espeak-ng voice for what no human recording covers;
- extra: the letters beyond the base tiles' A..Z, in code order from 27 (a pack with its own
  alphabet gives `alphabet` instead, and its letter codes start again from 1);
- texts: the words drawn into the menu pictures (see TEXTS in gen_assets.py);
- animals: keyed by the base pack's English name (ANIMALS in animals.py), so the pack follows
  the base pack's order and choice: (caption word, sentence, spelling word or None when it is
  the caption word, recording in tuxpaint-stamps-default or None);
- forced: why a spelling word differs from the caption word, for the pack's notes.

A recording is used only where its words are the caption's (with an article), so the child
hears what the card shows.
"""

# Stamps of tuxpaint-stamps-default (GPL-2) with spoken descriptions, under this folder.
STAMPS = "/usr/share/tuxpaint/stamps/"

LION = "animals/mammals/cats/lion"
COW = "animals/mammals/bovines/cow"
DOG = "animals/mammals/dogs/dog"
DUCK = "animals/birds/duck"
PIG = "animals/mammals/pig"
SHEEP = "animals/mammals/bovines/sheep"
HORSE = "animals/mammals/equines/horse"
FROG = "animals/amphibians/frog"
OWL = "animals/birds/owl"
TIGER = "animals/mammals/cats/tiger"
BEE = "animals/insects/bee"
MOUSE = "animals/mammals/rodents/mouse"
BEAR = "animals/mammals/bears/bear"
PENGUIN = "animals/birds/penguin"

PACKS = {
    "es": {
        "name": "Español",
        "voice": "es+f3",
        "extra": "ÁÉÍÓÚÑÜ",
        "texts": {"tagline": "¡Aprende los animales!", "leave": "¿Salir del juego?",
                  "modes": ["TARJETAS", "PUZLE", "LETRAS", "GLOBOS", "PREGUNTAS"], "abc": "ABC"},
        "animals": {
            "LION": ("LEÓN", "El león hace ¡grrr!", None, LION),
            "COW": ("VACA", "La vaca hace ¡muu!", None, COW),
            "DOG": ("PERRO", "El perro hace ¡guau guau!", None, DOG),
            "CAT": ("GATO", "El gato hace ¡miau!", None, None),
            "DUCK": ("PATO", "El pato hace ¡cuac cuac!", None, DUCK),
            "PIG": ("CERDO", "El cerdo hace ¡oinc oinc!", None, PIG),
            "SHEEP": ("OVEJA", "La oveja hace ¡beee!", None, SHEEP),
            "HORSE": ("CABALLO", "El caballo hace ¡iiih!", None, HORSE),
            "FROG": ("RANA", "La rana hace ¡croac!", None, FROG),
            "OWL": ("LECHUZA", "La lechuza hace ¡uuu uuu!", None, OWL),
            "MONKEY": ("MONO", "El mono hace ¡uh uh ah ah!", None, None),
            "TIGER": ("TIGRE", "El tigre hace ¡grrr!", None, TIGER),
            "ROOSTER": ("GALLO", "El gallo hace ¡quiquiriquí!", None, None),
            "BEE": ("ABEJA", "La abeja hace ¡bzzz!", None, BEE),
            "SNAKE": ("CULEBRA", "La culebra hace ¡sss!", None, None),
            "MOUSE": ("RATÓN", "El ratón hace ¡iii iii!", None, MOUSE),
            "BEAR": ("OSO", "El oso hace ¡grrr!", None, BEAR),
            "PENGUIN": ("PINGÜINO", "El pingüino hace ¡cuac!", "AVE", PENGUIN),
        },
        "forced": {
            "SNAKE": "CULEBRA, not SERPIENTE (9 letters), on the card too: a word children use.",
            "PENGUIN": "the card and the voice say PINGÜINO (8 letters); the spelling word is AVE "
                       "(bird), the only everyday word for it that fits 7 slots.",
            "OWL": "LECHUZA (barn owl) rather than BÚHO: the human recording says lechuza.",
        },
    },
    "fr": {
        "name": "Français",
        "voice": "fr+f3",
        "extra": "ÀÂÇÉÈÊËÎÏÔÙÛÜŒ",
        "texts": {"tagline": "Apprends les animaux !", "leave": "Quitter le jeu ?",
                  "modes": ["CARTES", "PUZZLE", "LETTRES", "BALLONS", "QUIZ"], "abc": "ABC"},
        "animals": {
            "LION": ("LION", "Le lion fait grrr !", None, LION),
            "COW": ("VACHE", "La vache fait meuh !", None, COW),
            "DOG": ("CHIEN", "Le chien fait ouaf ouaf !", None, DOG),
            "CAT": ("CHAT", "Le chat fait miaou !", None, None),
            "DUCK": ("CANARD", "Le canard fait coin coin !", None, DUCK),
            "PIG": ("COCHON", "Le cochon fait groin groin !", None, PIG),
            "SHEEP": ("MOUTON", "Le mouton fait bêê !", None, SHEEP),
            "HORSE": ("CHEVAL", "Le cheval fait hiii !", None, HORSE),
            "FROG": ("GRENOUILLE", "La grenouille fait coa coa !", "CRAPAUD", FROG),
            "OWL": ("HIBOU", "Le hibou fait hou hou !", None, OWL),
            "MONKEY": ("SINGE", "Le singe fait ou ou a a !", None, None),
            "TIGER": ("TIGRE", "Le tigre fait grrr !", None, TIGER),
            "ROOSTER": ("COQ", "Le coq fait cocorico !", None, None),
            "BEE": ("ABEILLE", "L'abeille fait bzzz !", None, BEE),
            "SNAKE": ("SERPENT", "Le serpent fait sss !", None, None),
            "MOUSE": ("SOURIS", "La souris fait couic !", None, MOUSE),
            "BEAR": ("OURS", "L'ours fait grrr !", None, BEAR),
            "PENGUIN": ("PINGOUIN", "Le pingouin fait coin !", "MANCHOT", PENGUIN),
        },
        "forced": {
            "FROG": "the card and the voice say GRENOUILLE (10 letters); the spelling word is "
                    "CRAPAUD (toad), the nearest word that fits 7 slots.",
            "PENGUIN": "the card and the voice say PINGOUIN (8 letters), as children do; the "
                       "spelling word is MANCHOT, the bird's proper name, which fits.",
        },
    },
    "de": {
        "name": "Deutsch",
        "voice": "de+f3",
        "extra": "ÄÖÜ",
        "texts": {"tagline": "Lerne die Tiere!", "leave": "Spiel verlassen?",
                  "modes": ["KARTEN", "PUZZLE", "BUCHSTABEN", "BALLONS", "QUIZ"], "abc": "ABC"},
        "animals": {
            "LION": ("LÖWE", "Der Löwe macht grrr!", None, None),
            "COW": ("KUH", "Die Kuh macht muh!", None, None),
            "DOG": ("HUND", "Der Hund macht wau wau!", None, None),
            "CAT": ("KATZE", "Die Katze macht miau!", None, None),
            "DUCK": ("ENTE", "Die Ente macht quak quak!", None, None),
            "PIG": ("SCHWEIN", "Das Schwein macht oink oink!", None, None),
            "SHEEP": ("SCHAF", "Das Schaf macht mäh!", None, None),
            "HORSE": ("PFERD", "Das Pferd macht wieher!", None, None),
            "FROG": ("FROSCH", "Der Frosch macht quak!", None, None),
            "OWL": ("EULE", "Die Eule macht schuhu!", None, None),
            "MONKEY": ("AFFE", "Der Affe macht u u a a!", None, None),
            "TIGER": ("TIGER", "Der Tiger macht grrr!", None, None),
            "ROOSTER": ("HAHN", "Der Hahn macht kikeriki!", None, None),
            "BEE": ("BIENE", "Die Biene macht summ summ!", None, None),
            "SNAKE": ("SCHLANGE", "Die Schlange macht zisch!", "NATTER", None),
            "MOUSE": ("MAUS", "Die Maus macht piep!", None, None),
            "BEAR": ("BÄR", "Der Bär macht brumm!", None, None),
            "PENGUIN": ("PINGUIN", "Der Pinguin macht quak!", None, None),
        },
        "forced": {
            "SNAKE": "the card and the voice say SCHLANGE (8 letters); the spelling word is "
                     "NATTER (adder), a snake's name that fits 7 slots.",
        },
    },
    "pt": {
        "name": "Português",
        "voice": "pt-br+f3",
        "extra": "ÁÂÃÀÇÉÊÍÓÔÕÚ",
        "texts": {"tagline": "Aprenda os animais!", "leave": "Sair do jogo?",
                  "modes": ["CARTAS", "QUEBRA-CABEÇA", "LETRAS", "BALÕES", "QUIZ"], "abc": "ABC"},
        "animals": {
            "LION": ("LEÃO", "O leão faz grrr!", None, None),
            "COW": ("VACA", "A vaca faz muu!", None, None),
            "DOG": ("CÃO", "O cão faz au au!", None, None),
            "CAT": ("GATO", "O gato faz miau!", None, None),
            "DUCK": ("PATO", "O pato faz quá quá!", None, None),
            "PIG": ("PORCO", "O porco faz óinc óinc!", None, None),
            "SHEEP": ("OVELHA", "A ovelha faz méé!", None, None),
            "HORSE": ("CAVALO", "O cavalo faz iiirrr!", None, None),
            "FROG": ("SAPO", "O sapo faz croac!", None, None),
            "OWL": ("CORUJA", "A coruja faz uu uu!", None, None),
            "MONKEY": ("MACACO", "O macaco faz u u a a!", None, None),
            "TIGER": ("TIGRE", "O tigre faz grrr!", None, None),
            "ROOSTER": ("GALO", "O galo faz cocoricó!", None, None),
            "BEE": ("ABELHA", "A abelha faz zzz!", None, None),
            "SNAKE": ("COBRA", "A cobra faz sss!", None, None),
            "MOUSE": ("RATO", "O rato faz ii ii!", None, None),
            "BEAR": ("URSO", "O urso faz grrr!", None, None),
            "PENGUIN": ("PINGUIM", "O pinguim faz quá!", None, None),
        },
        "forced": {
            "DOG": "CÃO everywhere: CACHORRO (8 letters), the Brazilian word, does not fit 7 "
                   "slots; cão is understood in both Portugal and Brazil.",
            "FROG": "SAPO, the word children use in Brazil (RÃ in Portugal).",
        },
    },
    "ru": {
        "name": "Русский",
        "voice": "ru+f3",
        "alphabet": "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        "texts": {"tagline": "Учим животных!", "leave": "Выйти из игры?",
                  "modes": ["КАРТОЧКИ", "ПАЗЛ", "БУКВЫ", "ШАРИКИ", "ВИКТОРИНА"], "abc": "АБВ"},
        "animals": {
            "LION": ("ЛЕВ", "Лев рычит: ррр!", None, LION),
            "COW": ("КОРОВА", "Корова мычит: муу!", None, COW),
            "DOG": ("СОБАКА", "Собака лает: гав гав!", None, DOG),
            "CAT": ("КОШКА", "Кошка мяукает: мяу!", None, None),
            "DUCK": ("УТКА", "Утка крякает: кря кря!", None, DUCK),
            "PIG": ("СВИНЬЯ", "Свинья хрюкает: хрю хрю!", None, PIG),
            "SHEEP": ("ОВЦА", "Овца блеет: бее!", None, SHEEP),
            "HORSE": ("ЛОШАДЬ", "Лошадь ржёт: иго-го!", None, HORSE),
            "FROG": ("ЛЯГУШКА", "Лягушка квакает: ква ква!", None, FROG),
            "OWL": ("СОВА", "Сова ухает: уху!", None, OWL),
            "MONKEY": ("ОБЕЗЬЯНА", "Обезьяна кричит: у у а а!", "МАКАКА", None),
            "TIGER": ("ТИГР", "Тигр рычит: ррр!", None, TIGER),
            "ROOSTER": ("ПЕТУХ", "Петух кричит: кукареку!", None, None),
            "BEE": ("ПЧЕЛА", "Пчела жужжит: жжж!", None, BEE),
            "SNAKE": ("ЗМЕЯ", "Змея шипит: шшш!", None, None),
            "MOUSE": ("МЫШЬ", "Мышь пищит: пи пи!", None, MOUSE),
            "BEAR": ("МЕДВЕДЬ", "Медведь рычит: ррр!", None, BEAR),
            "PENGUIN": ("ПИНГВИН", "Пингвин кричит: кря!", None, PENGUIN),
        },
        "forced": {
            "MONKEY": "the card and the voice say ОБЕЗЬЯНА (8 letters); the spelling word is "
                      "МАКАКА (macaque), a monkey's name that fits 7 slots.",
        },
    },
}
