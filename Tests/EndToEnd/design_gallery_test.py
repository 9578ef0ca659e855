"""The design gallery as a user meets it: a button click shows the toast that follows, in
English and in Turkish, and an icon-only button is named by its help text."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

CASES = [
    # language, button, toast text
    ("en", "Show Toast", "Saved to your library."),
    ("tr", "Bildirim Göster", "Kitaplığınıza kaydedildi."),
]


def check_language(program, language, button_name, toast_text):
    with vexa_e2e.Session() as session:
        session.start([program, "--language", language])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("design-gallery")

        # Nothing announced before the click.
        assert not desktop.find_all(app, "alert", toast_text), "toast shown before the click"
        button = desktop.find(app, "push button", button_name)
        desktop.click(button)
        toast = desktop.find(app, "alert", toast_text)
        assert toast.name == toast_text, toast.name

        # Icon-only buttons carry their help text as their name.
        desktop.find(app, "push button", "Delete" if language == "en" else "Sil")


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check_language)
