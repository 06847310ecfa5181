#!/usr/bin/env python3
"""Writes the English help pages (resources/Help/EN) and basic-concepts pages
(resources/SkyInfo/EN/BasicConcepts) from the texts below. Each page is a title and a list of
sections; a section is (anchor or None, heading or None, paragraphs). Run it again after editing
a text; the pages are plain HTML that the help view styles with the theme's sheet."""
import html
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")


def page(title, sections):
    out = ["<html><head><meta charset=\"utf-8\"><title>%s</title></head><body>" % html.escape(title),
           "<h1>%s</h1>" % html.escape(title)]
    for anchor, heading, paragraphs in sections:
        if anchor:
            out.append("<a name=\"%s\"></a>" % anchor)
        if heading:
            out.append("<h2>%s</h2>" % html.escape(heading))
        for text in paragraphs:
            out.append(text if text.startswith("<") else "<p>%s</p>" % text)
    out.append("</body></html>")
    return "\n".join(out) + "\n"


def simple(title, *paragraphs):
    return page(title, [(None, None, list(paragraphs))])


HELP = {
    "Introduction": simple(
        "Introduction",
        "Zenithara draws the sky as it looks from any place on Earth at any moment, past or future. "
        "Drag the chart to look around, turn the mouse wheel to zoom, and click a star, planet or "
        "galaxy to select it and read about it.",
        "The toolbar at the bottom of the window opens search, tonight's highlights, the events "
        "finder, the settings and this help. Every menu command also has a keyboard shortcut; the "
        "menus list them.",
        "When you sign in to Orbitra, your saved settings, sites, observing lists and observations "
        "are kept in your account and follow you to your other computers."),
    "Data Migration": simple(
        "Data Migration",
        "Observing lists, observations and settings files made by an earlier version are imported "
        "the first time this version starts. Each imported item keeps its name; an item that already "
        "exists is not imported twice.",
        "Files you open later, such as a \".skylist\" observing list or a \".skyset\" settings file, "
        "are imported the same way. Zenithara always asks before it imports a file that a web page "
        "links to."),
    "Sky Chart": page("Sky Chart", [
        (None, None, ["The sky chart shows the sky above your site. Drag to turn the view, use the mouse "
                      "wheel or the + and - keys to zoom, and click an object to select it."]),
        (None, "Reading the chart", [
            "The horizon, the cardinal points, constellation lines and labels are drawn over the sky. "
            "The read-outs at the top show the date, time and site of the chart and the field of view.",
            "Double-click an object to centre it. Right-click the chart for the selection menu."]),
        (None, "Changing what is shown", [
            "The settings decide which stars, deep-sky objects, planets, satellites and grids the chart "
            "draws. Saved settings keep a whole chart setup under a name."]),
    ]),
    "Search": simple(
        "Search",
        "Type part of a name or a catalogue number, such as \"Vega\", \"M 31\" or \"NGC 7000\". The list "
        "fills as you type; choose an entry to select the object and centre it on the chart.",
        "The search also finds constellations, comets, asteroids and artificial satellites when their "
        "catalogues are loaded."),
    "Time Flow": simple(
        "Time Flow",
        "Time flow runs the chart's clock forwards or backwards at the speed you choose, from real time "
        "to days per second. Stop it to freeze the sky; return to the current time with \"Now\".",
        "The date and time fields let you type any moment. Times are shown in the site's time zone "
        "with its daylight-saving rule."),
    "Tonight at a Glance": simple(
        "Tonight at a Glance",
        "Tonight at a Glance sums up the coming night at your site: sunset and sunrise, twilight, the "
        "Moon's phase and rise and set times, the planets that are up, the best deep-sky objects, "
        "events and the astronomical weather.",
        "Choose a row to read more or to see the object on the chart. The section order and which "
        "sections show can be changed with the settings button of the screen."),
    "Compass & AR": simple(
        "Compass & AR",
        "On a computer with motion sensors the chart can follow the direction the device points to. "
        "Compass mode turns the chart with the heading; the camera view draws the chart over the "
        "camera's picture.",
        "Without sensors, the chart is moved with the mouse and the keyboard."),
    "Night Vision": simple(
        "Night Vision",
        "Night vision turns the whole program red on black so that your eyes stay dark-adapted at the "
        "telescope. Every window, menu and alert follows it.",
        "Turn it on and off in the Appearance settings or with its toolbar button."),
    "Calendar": simple(
        "Calendar",
        "The calendar lists the month's sky events: Moon phases, planet conjunctions, meteor shower "
        "peaks, eclipses and more. Choose an event to read about it and see it on the chart."),
    "Social Stargazing Help": simple(
        "Social Stargazing",
        "With Relayo you share what you are looking at with friends, and can follow what they observe. "
        "Coview shows on the chart what other observers are looking at right now.",
        "Sharing needs an Orbitra account and can be stopped at any time."),
    "Date & Time": simple(
        "Date & Time",
        "Set the chart to any date and time, or choose \"Current Time\" to follow the computer's clock. "
        "Dates before 1582 are in the Julian calendar."),
    "Location": simple(
        "Location",
        "Choose your observing site from the list of cities, from your saved sites, or by latitude and "
        "longitude. The site sets the horizon, the time zone and the rise and set times."),
    "Appearance": simple(
        "Appearance & Behavior",
        "Choose the colour theme, night vision, the toolbar buttons and how the chart reacts to the "
        "mouse and the keyboard."),
    "Notifications": simple(
        "Notifications",
        "Zenithara can remind you of sky events and bright satellite passes. Choose which events and "
        "how long before them you want to be told."),
    "Horizon & Sky": simple(
        "Horizon & Sky",
        "Set the horizon (flat, a landscape panorama or none), the atmosphere and the sky brightness, "
        "and whether objects below the horizon are drawn."),
    "Solar System": simple(
        "Solar System",
        "Choose how the Sun, Moon, planets, moons, comets, asteroids and satellites are drawn: their "
        "size, labels, orbits and trails."),
    "Stars": simple(
        "Stars",
        "Set the faintest stars shown, their size and colour, their names and designations, and "
        "whether double and variable stars are marked."),
    "Deep Sky": simple(
        "Deep Sky",
        "Choose which galaxies, nebulae and star clusters are drawn, down to which magnitude, with "
        "outlines, images and labels."),
    "Milky Way": simple(
        "Milky Way",
        "Set how bright the Milky Way band is drawn and whether its picture or its outline is used."),
    "Constellations": simple(
        "Constellations",
        "Turn on constellation lines, boundaries, names and artwork, and choose their brightness."),
    "Settings Files": simple(
        "Saved Settings",
        "A saved settings file keeps everything about the chart: time, site, view and display options. "
        "Save the current chart under a name, open a saved one, or share it with others.",
        "A settings file from a web page or a message is imported only after you agree."),
    "Storage": simple(
        "Storage",
        "Shows how your data is kept: on this computer and, when signed in, in your Orbitra account. "
        "Back up now to save every change to the account at once."),
    "Account Help": simple(
        "Orbitra",
        "An Orbitra account keeps your saved settings, sites, observing lists, observations and "
        "equipment, and makes them available on your other computers.",
        "Create an account or sign in from the Orbitra settings page. Signing out leaves the data "
        "in your account."),
    "Object Info": page("Object Info", [
        (None, None, ["The object information screen tells you about the selected object: its names and "
                      "designations, type, brightness, size, distance and position, and when it rises, "
                      "transits and sets at your site."]),
        (None, "Description", ["Many objects have a written description and pictures. Choose a picture to "
                               "see it larger."]),
        (None, "Position", ["Coordinates are given in the J2000 frame, for the chart's date, and as "
                            "altitude and azimuth above your horizon. The altitude graph shows how high "
                            "the object climbs tonight."]),
        (None, "Rise, transit and set", ["Times are in the site's time zone. An object that never rises "
                                         "or never sets at your latitude says so."]),
        (None, "Observing", ["Add the object to an observing list, log an observation, or point the "
                             "telescope at it from here."]),
        (None, "Catalogues", ["Every catalogue that lists the object gives its own designation. Double "
                              "stars list their components, variable stars their range and period."]),
        ("GalaxyView", "Galaxy View", [
            "Galaxy View shows where the object lies in the Milky Way, seen from outside our galaxy. "
            "Drag to turn the view and use the mouse wheel to zoom out to the galaxies around us.",
            "The Sun's position is marked, so you can see how far away the object is compared with the "
            "size of the galaxy."]),
    ]),
    "Center": simple("Center Object", "Centre puts the selected object in the middle of the chart and "
                     "keeps it there while time runs."),
    "Orbit": simple("Orbit Object", "Orbit moves your point of view out into space around the selected "
                    "solar system body. Drag to fly around it; choose Orbit again to return to your site."),
    "GalaxyView": simple("Galaxy View", "Galaxy View shows where the selected object lies in the Milky "
                         "Way, seen from outside our galaxy."),
    "Pronounce": simple("Pronounce", "Pronounce speaks the selected object's name aloud."),
    "Audio": simple("Audio Tour", "Some objects have an audio tour: a short spoken introduction. Start "
                    "and stop it from the object information screen."),
    "EventsFinder": simple(
        "Events Finder",
        "The events finder searches the sky for events at your site: conjunctions, oppositions, "
        "eclipses, occultations, meteor showers, satellite passes and more. Choose the event types and "
        "the date range in its settings, then choose an event to see it on the chart."),
    "Scope Display": simple(
        "Scope Display",
        "Field-of-view indicators draw the view of your eyepieces and cameras on the chart. Make one "
        "from your equipment or by its size in degrees, and turn each on or off."),
    "Scope Equipment": simple(
        "Scope Equipment",
        "Record your telescopes, eyepieces, cameras, finders and other equipment. They are used by the "
        "field-of-view indicators and by your observations."),
    "Scope Presets": simple(
        "Telescope Presets",
        "A preset keeps how to reach one telescope: its mount type, its protocol, its network address "
        "and port, and its slew rates. Choose the preset to connect with and add new ones here."),
    "Scope Settings": simple(
        "Telescope Settings",
        "Set the telescope's connection, how often its position is read, its slew limits and how the "
        "chart follows it."),
    "Night Sky Network": simple(
        "Night Sky Network",
        "The local astronomy events come from the NASA Night Sky Network, a coalition of astronomy "
        "clubs in the United States that bring the science and wonder of the night sky to the public.",
        "Event times, places and descriptions are written by the clubs. Please check the club's own "
        "event page before you travel."),
}

QUICK_START = [
    ("Welcome", "Zenithara shows the sky for any place and time. These pages show the essentials."),
    ("Look around", "Drag the chart to turn the view; the mouse wheel zooms in and out."),
    ("Select", "Click an object to select it; its name and key facts appear at the top of the window."),
    ("Read more", "The selection menu opens the object's information, centres it or adds it to a list."),
    ("Search", "The search button finds any object by its name or catalogue number."),
    ("Time", "Time flow runs the clock; the time panel sets any date and time."),
    ("Your site", "The Location settings choose where you observe from."),
    ("Tonight", "Tonight at a Glance sums up the coming night at your site."),
    ("Events", "The events finder searches for conjunctions, eclipses and passes."),
    ("Telescope", "Connect a telescope from its presets and point it at the selected object."),
    ("Night vision", "Night vision turns the whole program red on black at the eyepiece."),
    ("Help", "This help is always one click away on the toolbar. Clear skies!"),
]

CONCEPTS = {
    "Astronomical Coordinates": "Positions in the sky are given by two angles. Right ascension and "
    "declination are measured on the celestial sphere from the equinox and the celestial equator; altitude "
    "and azimuth are measured from your horizon and north, and change as the sky turns.",
    "Precession of the Equinoxes": "The Earth's axis slowly traces a cone, once in about 26,000 years. "
    "The celestial poles and the equinoxes move with it, so star coordinates are always given for an epoch "
    "such as J2000.",
    "Date and Time": "Astronomers count days with the Julian date, a running day number. Sidereal time "
    "follows the stars rather than the Sun and runs about four minutes a day faster than clock time.",
    "The Seasons": "The seasons come from the tilt of the Earth's axis, about 23.4 degrees, not from the "
    "distance to the Sun. Summer is the season in which a hemisphere leans towards the Sun.",
    "Phases and Tides of the Moon": "The Moon's phase is the part of its sunlit half we see; a cycle of "
    "phases takes about 29.5 days. The Moon's and the Sun's pull raise the tides, highest near new and full "
    "Moon.",
    "Solar and Lunar Eclipses": "A solar eclipse happens when the Moon passes between the Sun and the "
    "Earth; a lunar eclipse when the Earth's shadow falls on the Moon. Both need a new or full Moon near a "
    "node of the Moon's orbit.",
    "Motion of the Planets": "Planets move against the stars along the ecliptic. When the Earth overtakes "
    "an outer planet, the planet seems to move backwards for a while: its retrograde loop.",
    "Orbital Mechanics": "Planets follow ellipses with the Sun at one focus and sweep equal areas in equal "
    "times; the square of the period grows as the cube of the orbit's size (Kepler's laws).",
    "Star Names and Catalogs": "Bright stars have proper names and Bayer letters such as Alpha Lyrae; "
    "fainter stars are known by numbers in catalogues such as HD, HIP or Gaia.",
    "Properties of the Stars": "Stars differ in brightness, colour, temperature, size and mass. Their "
    "colour tells their surface temperature, from cool red stars to hot blue ones.",
    "Star Formation and Evolution": "Stars form when clouds of gas and dust collapse. They shine by fusing "
    "hydrogen into helium for most of their lives; the more massive a star, the shorter its life.",
    "How Stars Die": "Stars like the Sun swell into red giants and leave a white dwarf inside a planetary "
    "nebula. Massive stars end as supernovae and leave a neutron star or a black hole.",
    "Double, Multiple, and Binary Stars": "Many stars come in pairs or groups. Some are only close in our "
    "line of sight; true binaries orbit each other.",
    "Variable Stars, Novae, and Supernovae": "Variable stars change their brightness: some pulsate, some "
    "are eclipsed by a companion, and some flare up as novae or explode as supernovae.",
    "Deep Sky Objects": "Deep-sky objects lie beyond the solar system and are not single stars: star "
    "clusters, nebulae and galaxies. Messier's and the NGC catalogues list the best known.",
    "Star Clusters": "Open clusters are young, loose groups of stars in the Milky Way's disc; globular "
    "clusters are old, dense balls of hundreds of thousands of stars around it.",
    "Nebulae": "Nebulae are clouds of gas and dust. Emission nebulae glow, reflection nebulae scatter "
    "starlight, and dark nebulae block the light behind them.",
    "The Milky Way": "The Milky Way is our galaxy, a barred spiral of some hundred billion stars. The band "
    "across the sky is its disc seen from inside.",
    "Galaxies": "Galaxies are vast systems of stars, gas and dark matter. They are spirals, ellipticals or "
    "irregulars, and gather in groups and clusters.",
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    help_dir = os.path.join(ROOT, "Help", "EN")
    for name, text in HELP.items():
        write(os.path.join(help_dir, name + ".html"), text)
    for i, (title, text) in enumerate(QUICK_START):
        write(os.path.join(help_dir, "QuickStart%d.html" % i), simple(title, text))
    concepts_dir = os.path.join(ROOT, "SkyInfo", "EN", "BasicConcepts")
    for title, text in CONCEPTS.items():
        write(os.path.join(concepts_dir, title + ".html"), simple(title, text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
