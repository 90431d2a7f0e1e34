"""One table per language pack: what a child reads and hears in that language.

Each pack is keyed by its code (the folder assets/lang/<code>/) and holds:

- name: the language's own name, for the notes and docs;
- voice: the espeak-ng voice for the names no human recording says;
- extra: the letters beyond the base tiles' A..Z, in code order from 27 (a pack with its own
  alphabet gives `alphabet` instead, and its letter codes start again from 1);
- texts: the words drawn into the menu pictures (see TEXTS in gen_assets.py);
- animals: keyed by the base pack's English name (ANIMALS in animals.py), so the pack follows
  the base pack's order and choice: (caption word, what the voice says (the name with its
  article, as the base pack's "The lion."), spelling word or None when it is the caption word,
  recording in tuxpaint-stamps-default or None);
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
DOLPHIN = "animals/mammals/aquatic/dolphin"
DONKEY = "animals/mammals/equines/donkey"

PACKS = {
    "es": {
        "name": "Español",
        "voice": "es+f3",
        "extra": "ÁÉÍÓÚÑÜ",
        "texts": {"tagline": "¡Aprende los animales!", "leave": "¿Salir del juego?",
                  "modes": ["TARJETAS", "PUZLE", "LETRAS", "GLOBOS", "PREGUNTAS"], "abc": "ABC"},
        "animals": {
            "LION": ("LEÓN", "El león.", None, LION),
            "COW": ("VACA", "La vaca.", None, COW),
            "DOG": ("PERRO", "El perro.", None, DOG),
            "DOLPHIN": ("DELFÍN", "El delfín.", None, DOLPHIN),
            "DUCK": ("PATO", "El pato.", None, DUCK),
            "PIG": ("CERDO", "El cerdo.", None, PIG),
            "SHEEP": ("OVEJA", "La oveja.", None, SHEEP),
            "HORSE": ("CABALLO", "El caballo.", None, HORSE),
            "FROG": ("RANA", "La rana.", None, FROG),
            "OWL": ("LECHUZA", "La lechuza.", None, OWL),
            "MONKEY": ("MONO", "El mono.", None, None),
            "TIGER": ("TIGRE", "El tigre.", None, TIGER),
            "ROOSTER": ("GALLO", "El gallo.", None, None),
            "BEE": ("ABEJA", "La abeja.", None, BEE),
            "DONKEY": ("BURRO", "El burro.", None, DONKEY),
            "MOUSE": ("RATÓN", "El ratón.", None, MOUSE),
            "BEAR": ("OSO", "El oso.", None, BEAR),
            "PENGUIN": ("PINGÜINO", "El pingüino.", "AVE", PENGUIN),
        },
        "forced": {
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
            "LION": ("LION", "Le lion.", None, LION),
            "COW": ("VACHE", "La vache.", None, COW),
            "DOG": ("CHIEN", "Le chien.", None, DOG),
            "DOLPHIN": ("DAUPHIN", "Le dauphin.", None, DOLPHIN),
            "DUCK": ("CANARD", "Le canard.", None, DUCK),
            "PIG": ("COCHON", "Le cochon.", None, PIG),
            "SHEEP": ("MOUTON", "Le mouton.", None, SHEEP),
            "HORSE": ("CHEVAL", "Le cheval.", None, HORSE),
            "FROG": ("GRENOUILLE", "La grenouille.", "CRAPAUD", FROG),
            "OWL": ("HIBOU", "Le hibou.", None, OWL),
            "MONKEY": ("SINGE", "Le singe.", None, None),
            "TIGER": ("TIGRE", "Le tigre.", None, TIGER),
            "ROOSTER": ("COQ", "Le coq.", None, None),
            "BEE": ("ABEILLE", "L'abeille.", None, BEE),
            "DONKEY": ("ÂNE", "L'âne.", None, DONKEY),
            "MOUSE": ("SOURIS", "La souris.", None, MOUSE),
            "BEAR": ("OURS", "L'ours.", None, BEAR),
            "PENGUIN": ("PINGOUIN", "Le pingouin.", "MANCHOT", PENGUIN),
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
            "LION": ("LÖWE", "Der Löwe.", None, None),
            "COW": ("KUH", "Die Kuh.", None, None),
            "DOG": ("HUND", "Der Hund.", None, None),
            "DOLPHIN": ("DELFIN", "Der Delfin.", None, None),
            "DUCK": ("ENTE", "Die Ente.", None, None),
            "PIG": ("SCHWEIN", "Das Schwein.", None, None),
            "SHEEP": ("SCHAF", "Das Schaf.", None, None),
            "HORSE": ("PFERD", "Das Pferd.", None, None),
            "FROG": ("FROSCH", "Der Frosch.", None, None),
            "OWL": ("EULE", "Die Eule.", None, None),
            "MONKEY": ("AFFE", "Der Affe.", None, None),
            "TIGER": ("TIGER", "Der Tiger.", None, None),
            "ROOSTER": ("HAHN", "Der Hahn.", None, None),
            "BEE": ("BIENE", "Die Biene.", None, None),
            "DONKEY": ("ESEL", "Der Esel.", None, None),
            "MOUSE": ("MAUS", "Die Maus.", None, None),
            "BEAR": ("BÄR", "Der Bär.", None, None),
            "PENGUIN": ("PINGUIN", "Der Pinguin.", None, None),
        },
        "forced": {},
    },
    "pt": {
        "name": "Português",
        "voice": "pt-br+f3",
        "extra": "ÁÂÃÀÇÉÊÍÓÔÕÚ",
        "texts": {"tagline": "Aprenda os animais!", "leave": "Sair do jogo?",
                  "modes": ["CARTAS", "QUEBRA-CABEÇA", "LETRAS", "BALÕES", "QUIZ"], "abc": "ABC"},
        "animals": {
            "LION": ("LEÃO", "O leão.", None, None),
            "COW": ("VACA", "A vaca.", None, None),
            "DOG": ("CÃO", "O cão.", None, None),
            "DOLPHIN": ("GOLFINHO", "O golfinho.", "BOTO", None),
            "DUCK": ("PATO", "O pato.", None, None),
            "PIG": ("PORCO", "O porco.", None, None),
            "SHEEP": ("OVELHA", "A ovelha.", None, None),
            "HORSE": ("CAVALO", "O cavalo.", None, None),
            "FROG": ("SAPO", "O sapo.", None, None),
            "OWL": ("CORUJA", "A coruja.", None, None),
            "MONKEY": ("MACACO", "O macaco.", None, None),
            "TIGER": ("TIGRE", "O tigre.", None, None),
            "ROOSTER": ("GALO", "O galo.", None, None),
            "BEE": ("ABELHA", "A abelha.", None, None),
            "DONKEY": ("BURRO", "O burro.", None, None),
            "MOUSE": ("RATO", "O rato.", None, None),
            "BEAR": ("URSO", "O urso.", None, None),
            "PENGUIN": ("PINGUIM", "O pinguim.", None, None),
        },
        "forced": {
            "DOG": "CÃO everywhere: CACHORRO (8 letters), the Brazilian word, does not fit 7 "
                   "slots; cão is understood in both Portugal and Brazil.",
            "FROG": "SAPO, the word children use in Brazil (RÃ in Portugal).",
            "DOLPHIN": "the card and the voice say GOLFINHO (8 letters); the spelling word is "
                       "BOTO, Brazil's everyday name for the river dolphin, which fits 7 slots.",
        },
    },
    "ru": {
        "name": "Русский",
        "voice": "ru+f3",
        "alphabet": "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        "texts": {"tagline": "Учим животных!", "leave": "Выйти из игры?",
                  "modes": ["КАРТОЧКИ", "ПАЗЛ", "БУКВЫ", "ШАРИКИ", "ВИКТОРИНА"], "abc": "АБВ"},
        "animals": {
            "LION": ("ЛЕВ", "Лев.", None, LION),
            "COW": ("КОРОВА", "Корова.", None, COW),
            "DOG": ("СОБАКА", "Собака.", None, DOG),
            "DOLPHIN": ("ДЕЛЬФИН", "Дельфин.", None, DOLPHIN),
            "DUCK": ("УТКА", "Утка.", None, DUCK),
            "PIG": ("СВИНЬЯ", "Свинья.", None, PIG),
            "SHEEP": ("ОВЦА", "Овца.", None, SHEEP),
            "HORSE": ("ЛОШАДЬ", "Лошадь.", None, HORSE),
            "FROG": ("ЛЯГУШКА", "Лягушка.", None, FROG),
            "OWL": ("СОВА", "Сова.", None, OWL),
            "MONKEY": ("ОБЕЗЬЯНА", "Обезьяна.", "МАКАКА", None),
            "TIGER": ("ТИГР", "Тигр.", None, TIGER),
            "ROOSTER": ("ПЕТУХ", "Петух.", None, None),
            "BEE": ("ПЧЕЛА", "Пчела.", None, BEE),
            "DONKEY": ("ОСЁЛ", "Осёл.", None, DONKEY),
            "MOUSE": ("МЫШЬ", "Мышь.", None, MOUSE),
            "BEAR": ("МЕДВЕДЬ", "Медведь.", None, BEAR),
            "PENGUIN": ("ПИНГВИН", "Пингвин.", None, PENGUIN),
        },
        "forced": {
            "MONKEY": "the card and the voice say ОБЕЗЬЯНА (8 letters); the spelling word is "
                      "МАКАКА (macaque), a monkey's name that fits 7 slots.",
        },
    },
}
