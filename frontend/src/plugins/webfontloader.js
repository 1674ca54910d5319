// Web fonts are optional: the page works with the stylesheet's fallback fonts.
export async function loadFonts() {
  const webFontLoader = await import('webfontloader')
  webFontLoader.load({
    google: { families: ['Roboto:100,300,400,500,700,900&display=swap'] },
  })
}
