// design tables and the font-metric adjustment live here
