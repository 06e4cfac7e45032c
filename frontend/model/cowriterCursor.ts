// Where a co-writer's caret is, as presence reports it.

export interface CoWriterCursor {
  /** The device. */
  id: string;
  name: string;
  /** A CSS colour. */
  color: string;
  blockId: string;
  /** Absent when presence names only the block: the caret is drawn at its start. */
  offset?: number;
  /** The other end when the co-writer has a selection. */
  end?: number;
}
