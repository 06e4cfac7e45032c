// The signal of a full-window sheet: while an element with this attribute is in the page,
// pop-over panels leave outside presses and Escape to the sheet.

export const sheetAttribute = "data-sheet";

export const sheetOpen = (): boolean => document.querySelector(`[${sheetAttribute}]`) !== null;
