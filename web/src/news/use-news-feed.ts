import { useEffect, useState } from "preact/hooks";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { useViewStore } from "../stores/use-view-store";
import { createNewsFeedStore } from "./news-feed-store";

// Loads at mount and whenever the category, the limit or the retry count changes.
export function useNewsFeed(category: string, limit: number) {
  const { news } = useServices();
  const feed = useViewStore(() => createNewsFeedStore(news));
  const [retries, setRetries] = useState(0);
  const state = useStore(feed, (current) => current);
  useEffect(() => {
    feed.getState().load(category, limit);
  }, [feed, category, limit, retries]);
  useEffect(() => () => feed.getState().dispose(), [feed]);
  return { ...state, retry: () => setRetries((count) => count + 1) };
}
