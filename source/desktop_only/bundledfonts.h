#pragma once

// Registers the two embedded Vera fonts (":/fonts/Vera.ttf", ":/fonts/VeraBd.ttf") with
// the application's font database; they give the family "Bitstream Vera Sans". The
// style sheets name the Windows family 'Segoe UI', which Linux lacks, so that name is
// mapped to Vera as well. Needs the application object. False when a font is missing.
bool registerBundledFonts();
