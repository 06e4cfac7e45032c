// Keeps one place's fault inside that place: the frame, the menus and every record stay, the place
// says what failed, and it is drawn afresh when asked or when another place is chosen.
import { Component, type ReactNode } from "react";

export const placeFailedText = (title: string, message: string) =>
  `${title} couldn't be shown: ${message} Your work is kept, and the other places still open.`;

interface Props {
  /** The place shown: a new one draws afresh. */
  place: string;
  title: string;
  children: ReactNode;
}

export class PlaceBoundary extends Component<Props, { error: Error | null; place: string }> {
  state = { error: null as Error | null, place: this.props.place };

  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: Props, state: { error: Error | null; place: string }) {
    return props.place === state.place ? null : { error: null, place: props.place };
  }

  componentDidCatch(error: unknown) {
    // The crash report keeps it, as it keeps every other fault of the page.
    if (typeof reportError === "function") reportError(error);
  }

  render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    const message = error.message.trim() || "something went wrong.";
    return (
      <div className="notice place-failed" role="alert">
        <span>{placeFailedText(this.props.title, /[.!?]$/.test(message) ? message : `${message}.`)}</span>
        <button type="button" onClick={() => this.setState({ error: null })}>
          Try again
        </button>
      </div>
    );
  }
}
