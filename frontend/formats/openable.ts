// The file names an open offers, kept apart from the readers so that the menus need none of them.
export const openableExtensions = [
  ".fountain",
  ".spmd",
  ".txt",
  ".text",
  ".md",
  ".fdx",
  ".fdxt",
  ".pdf",
  ".docx",
  ".rtf",
  ".fadein",
  ".osf",
  ".highland",
  ".celtx",
  ".quillary",
] as const;
